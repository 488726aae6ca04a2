#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zqv::testing {

// A simulated flowmeter (zqvsim) that the test run put behind a COM port: the variable
// ZQV_SIM_COM names the port's number. 0 when the run has none.
inline int SimulatorComPort()
{
    const char* number = std::getenv("ZQV_SIM_COM");
    return number ? std::atoi(number) : 0;
}

inline const char* kNoSimulator = "no simulated flowmeter on a COM port (set ZQV_SIM_COM)";

// Wine runs Windows programs on a POSIX system and differs from Windows in what its serial
// ports can prove (exclusive opens, hang-ups): tests say so and skip there.
inline bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace zqv::testing
