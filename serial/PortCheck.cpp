/*
 * Checks a port's device through CheckDeviceOpens, under the current system root.
 */
#include "serial/PortCheck.h"

#include "serial/ExclusiveOpen.h"
#include "serial/PortDevices.h"

namespace zqv {

OpenFailure CheckPortDevice(const std::string& path)
{
    return CheckDeviceOpens(path, SystemRoot());
}

}  // namespace zqv
