# The Debian package: `cmake --build --preset program --target package` (the program build,
# without the tests, into build-program/), or `cpack` in a build folder,
# makes zqvsetup_<version>_<arch>.deb from the install rules of every folder plus the files
# below. Included at the end of the top CMakeLists.txt, when every program target is known.
include(GNUInstallDirs)
set(CPACK_PACKAGE_NAME zqvsetup)

# The programs the package carries: the window program always, the command-line program once
# it is built. Each has its manual page beside its sources, named after it.
set(ZQV_PACKAGED_PROGRAMS ZQVsetup)
if(TARGET zqv)
  list(APPEND ZQV_PACKAGED_PROGRAMS zqv)  # cli/ installs it
endif()

# Manual pages go in compressed with gzip -9n (no name or time stamp inside), as Debian
# wants them, so that the same sources give the same package.
set(zqv_man_pages)
foreach(program IN LISTS ZQV_PACKAGED_PROGRAMS)
  get_target_property(program_dir ${program} SOURCE_DIR)
  set(page ${program_dir}/${program}.1)
  if(NOT EXISTS ${page})
    message(SEND_ERROR "${program} has no manual page: write ${page}")
    continue()
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${page} > ${compressed}
    DEPENDS ${page} VERBATIM)
  list(APPEND zqv_man_pages ${compressed})
endforeach()
add_custom_target(zqv_man_pages ALL DEPENDS ${zqv_man_pages})
install(FILES ${zqv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The AppStream metainfo, which software centres show. Screenshots must be on the web: the
# address below is where docs/ is published.
set(ZQV_SCREENSHOT_URL "https://zqv.example/zqvsetup/docs" CACHE STRING
    "Web address of the docs/ folder, for the screenshots in the AppStream metainfo")
set(ZQV_PROVIDED_BINARIES)
foreach(program IN LISTS ZQV_PACKAGED_PROGRAMS)
  string(APPEND ZQV_PROVIDED_BINARIES "    <binary>${program}</binary>\n")
endforeach()
set(zqv_metainfo ${CMAKE_CURRENT_BINARY_DIR}/com.zqv.zqvsetup.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/res/com.zqv.zqvsetup.metainfo.xml.in ${zqv_metainfo} @ONLY)
install(FILES ${zqv_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(ZQV_PACKAGE_MAINTAINER "ZQVsetup developers <zqvsetup@zqv.example>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

# Documentation Debian asks of every package. The changelog's date is the time of configuring,
# or SOURCE_DATE_EPOCH when set, which makes the package reproducible.
string(TIMESTAMP ZQV_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog @ONLY)
set(zqv_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${zqv_changelog}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${zqv_changelog}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(zqv_changelog ALL DEPENDS ${zqv_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${zqv_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZQV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the programs link (dpkg-shlibdeps), never by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zqv's completion (installed under bash-completion/completions) is loaded by that package.
if(TARGET zqv)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[set-up utility for 58xx and 59xx flowmeters on RS-232
ZQVsetup reads the configuration and identity of a flowmeter of the 58xx or
59xx series, attached to a serial port or a USB serial adapter, into one
window: gas, oxygen percentage, sample rate, flow units, analog output span
and zero, display update rate and scroll mode, serial and model number and
calibration date. The values can be edited and sent back for the flowmeter
to save, and the flowmeter can be returned to its factory settings.
.
Serial devices belong to the dialout group: a user must be a member of it
to use the flowmeter without root (sudo usermod -aG dialout $USER, then log
in again).]=])
# Directories in the package as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
