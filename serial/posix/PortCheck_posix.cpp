/*
 * Checks a port's device without opening it, seeking lock files below the system root.
 */
#include "serial/PortCheck.h"

#include "serial/posix/ExclusiveOpen.h"
#include "serial/PortAssignment.h"

namespace zqv {

OpenFailure CheckPortDevice(const std::string& path, HolderLook look)
{
    return CheckDeviceOpens(path, SystemRoot(), look == HolderLook::Made);
}

}  // namespace zqv
