#pragma once

#include <string>

#include "serial/PortAssignment.h"

namespace zqv::testing {

// Points COMn at a device path for as long as it lives. Header-only, so that the tests built
// for Windows use it without the rest of the support library.
class PortOverride {
public:
    PortOverride(int portNumber, std::string path) : m_portNumber(portNumber)
    {
        SetPortDevice(portNumber, std::move(path));
    }
    ~PortOverride() { SetPortDevice(m_portNumber, {}); }
    PortOverride(const PortOverride&) = delete;
    PortOverride& operator=(const PortOverride&) = delete;

private:
    int m_portNumber;
};

}  // namespace zqv::testing
