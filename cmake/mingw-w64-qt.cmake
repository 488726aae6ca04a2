# Cross-builds the programs for 64-bit Windows with mingw-w64 against the Qt for Windows that
# scripts/windows-qt-build.sh builds and keeps: the compilers of mingw-w64.cmake, and Qt's own
# tools (moc, rcc, uic) from the Qt installed here, which is the same version.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Qt's DLLs use the shared C++ runtime: the programs use it too, one copy for all, shipped
# beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "")

execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-qt-build.sh --prefix
                OUTPUT_VARIABLE ZQV_WINDOWS_QT OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS ${ZQV_WINDOWS_QT}/.complete)
  message(FATAL_ERROR "No Qt for Windows at ${ZQV_WINDOWS_QT}: build it with scripts/windows-qt-build.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${ZQV_WINDOWS_QT})
list(APPEND CMAKE_PREFIX_PATH ${ZQV_WINDOWS_QT})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
