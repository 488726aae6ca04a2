/*
 * Gives a port number a device path on construction and an empty one on destruction.
 */
#include "tests/support/PortOverride.h"

#include "serial/PortDevices.h"

namespace zqv::testing {

PortOverride::PortOverride(int portNumber, std::string path) : m_portNumber(portNumber)
{
    SetPortDevice(portNumber, std::move(path));
}

PortOverride::~PortOverride()
{
    SetPortDevice(m_portNumber, {});
}

}  // namespace zqv::testing
