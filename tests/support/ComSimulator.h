#pragma once

#include <cstdlib>
#include <string>

#include "serial/UnderWine.h"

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

// Tests under Wine say what it cannot prove, and skip there.
using zqv::RunningUnderWine;

#ifdef _WIN32
// A COM port that names nothing on this system, for the tests of a missing device. A fixed
// number would not do: Wine gives a COM number to every serial device the host has, and a
// host may have dozens.
inline int UnusedComNumber()
{
    char target[512];
    for (int number = 42; number < 1000; ++number) {
        const std::string name = "COM" + std::to_string(number);
        if (::QueryDosDeviceA(name.c_str(), target, sizeof target) == 0) return number;
    }
    return 0;
}
#endif

}  // namespace zqv::testing
