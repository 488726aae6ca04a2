# The programs for Windows as a user gets them: `cmake --build --preset windows-installer` (the
# windows-qt-cross build) installs ZQVsetup.exe and zqv.exe, stripped, into one folder with every
# DLL they load beside them, and makes of that folder ZQVsetup-<version>-setup.exe (NSIS) and
# ZQVsetup-<version>-windows.zip. Included at the end of the top CMakeLists.txt instead of the
# Debian package's file when building for Windows.
set(ZQV_WINDOWS_PUBLISHER "ZQV" CACHE STRING "Publisher named in Add/Remove Programs")

# The DLLs come from two places: Qt's bin/ and mingw-w64's runtime (libstdc++, libgcc,
# winpthread), which the compiler knows the place of.
get_target_property(zqv_qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(zqv_qt_bin ${zqv_qt_core} DIRECTORY)
set(zqv_dll_dirs ${zqv_qt_bin})
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE ${path})
    # The compiler answers with the bare name when it has no such file in its own folders.
    find_file(path_${runtime} ${runtime} PATHS /usr/${ZQV_MINGW_TRIPLE}/lib NO_DEFAULT_PATH REQUIRED)
    set(path ${path_${runtime}})
  endif()
  get_filename_component(dir ${path} DIRECTORY)
  list(APPEND zqv_dll_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES zqv_dll_dirs)

# Qt finds its plugins in these folders beside the program: the platform (zqv's PDF records
# are written on it too) and the style.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# Every DLL the programs and the plugins load that is not Windows' own.
install(CODE "
  set(ZQV_BINARIES $<TARGET_FILE:ZQVsetup> $<TARGET_FILE:zqv>
      $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
  set(ZQV_DLL_DIRS ${zqv_dll_dirs})
  set(ZQV_OBJDUMP ${ZQV_MINGW_TRIPLE}-objdump)
  set(ZQV_STRIP ${CMAKE_STRIP})
  include(${PROJECT_SOURCE_DIR}/packaging/windows/RuntimeDlls.cmake)
")

# One folder, then the installer and the .zip made of it.
set(zqv_stage ${PROJECT_BINARY_DIR}/ZQVsetup-${PROJECT_VERSION})
set(zqv_installer ${PROJECT_BINARY_DIR}/ZQVsetup-${PROJECT_VERSION}-setup.exe)
set(zqv_zip ${PROJECT_BINARY_DIR}/ZQVsetup-${PROJECT_VERSION}-windows.zip)
find_program(ZQV_MAKENSIS makensis REQUIRED)
add_custom_target(windows-installer
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zqv_stage}
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${zqv_stage} --strip
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${zqv_stage} -DOUT=${PROJECT_BINARY_DIR}/installer-files.nsh
          -P ${PROJECT_SOURCE_DIR}/packaging/windows/InstallerFiles.cmake
  COMMAND ${ZQV_MAKENSIS} -V2 -NOCD
          -DVERSION=${PROJECT_VERSION}
          -DVERSION_NUMBERS=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0
          -DPUBLISHER=${ZQV_WINDOWS_PUBLISHER}
          -DFILES=${PROJECT_BINARY_DIR}/installer-files.nsh -DOUTFILE=${zqv_installer}
          -DICON=${PROJECT_SOURCE_DIR}/res/windows/zqvsetup.ico
          ${PROJECT_SOURCE_DIR}/packaging/windows/ZQVsetup.nsi
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zqv_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}
          ${CMAKE_COMMAND} -E tar cf ${zqv_zip} --format=zip ZQVsetup-${PROJECT_VERSION}
  BYPRODUCTS ${zqv_installer} ${zqv_zip}
  COMMENT "ZQVsetup-${PROJECT_VERSION}-setup.exe and ZQVsetup-${PROJECT_VERSION}-windows.zip"
  VERBATIM)
add_dependencies(windows-installer ZQVsetup zqv)
