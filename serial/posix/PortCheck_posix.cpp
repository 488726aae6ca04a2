#include "serial/PortCheck.h"

#include "serial/posix/ExclusiveOpen.h"
#include "serial/PortAssignment.h"

namespace zqv {

OpenFailure CheckPortDevice(const std::string& path)
{
    return CheckDeviceOpens(path, SystemRoot());
}

}  // namespace zqv
