# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (the posix-threads variant,
# which std::thread and std::mutex need), and runs the test programs through Wine.
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake -DZQV_WITH_QT=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZQV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZQV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZQV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZQV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtime (libgcc, libstdc++, winpthread): they run without any
# compiler DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 keeps its launcher in Wine's library folder, not on the PATH.
find_program(ZQV_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZQV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZQV_WINE})
endif()
