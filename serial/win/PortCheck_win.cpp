#include "serial/PortCheck.h"

#include <windows.h>

#include "serial/win/OpenFailure_win.h"

namespace zqv {

// Windows keeps no record of who holds a port that could be read without asking: a trial
// open, without sharing as CommPort opens, is the one way to know, whatever the caller does
// next.
OpenFailure CheckPortDevice(const std::string& path, HolderLook)
{
    if (path.empty()) return WindowsOpenFailure(path, true, ERROR_FILE_NOT_FOUND);
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return WindowsOpenFailure(path, false, ::GetLastError());
    ::CloseHandle(handle);
    OpenFailure usable;
    usable.device = path;
    return usable;
}

}  // namespace zqv
