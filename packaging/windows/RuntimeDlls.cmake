# Run at install time (install(CODE) sets ZQV_BINARIES, ZQV_DLL_DIRS and ZQV_OBJDUMP): copies
# into the install folder every DLL the binaries load, and the DLLs those load, that one of the
# DLL folders holds. What none holds is Windows' own (kernel32, user32, ...) and stays out.
# Windows matches DLL names without regard to case, and the import tables do not always spell
# them as the files are named: names are compared in lower case.
foreach(dir IN LISTS ZQV_DLL_DIRS)
  file(GLOB dlls ${dir}/*.dll)
  foreach(dll IN LISTS dlls)
    get_filename_component(name ${dll} NAME)
    string(TOLOWER ${name} name)
    if(NOT DEFINED zqv_path_${name})
      set(zqv_path_${name} ${dll})
    endif()
  endforeach()
endforeach()

set(zqv_pending ${ZQV_BINARIES})
set(zqv_copied "")
while(zqv_pending)
  list(POP_FRONT zqv_pending binary)
  execute_process(COMMAND ${ZQV_OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "DLL Name: *" "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER ${name} name)
    list(FIND zqv_copied ${name} seen)  # not IN_LIST: install scripts run without policies
    if(DEFINED zqv_path_${name} AND seen EQUAL -1)
      list(APPEND zqv_copied ${name})
      list(APPEND zqv_pending ${zqv_path_${name}})
      file(INSTALL ${zqv_path_${name}} DESTINATION ${CMAKE_INSTALL_PREFIX})
    endif()
  endforeach()
endwhile()

# Stripped as the programs are with --strip: Qt's DLLs, the plugins and the runtime too.
if(CMAKE_INSTALL_DO_STRIP)
  file(GLOB_RECURSE installed ${CMAKE_INSTALL_PREFIX}/*.dll)
  foreach(file IN LISTS installed)
    execute_process(COMMAND ${ZQV_STRIP} --strip-unneeded ${file} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
