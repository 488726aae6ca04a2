#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace zqv {

// Wine runs Windows programs on a POSIX system, and differs from Windows in a few things a
// program or a test must know of (exclusive opens, hang-ups, the fonts Qt can draw with). Its
// ntdll exports a function that Windows' own does not.
inline bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace zqv
