#include "serial/PortPresence.h"

namespace zqv {

// AssignPorts found the port's device in the system's list, or did not.
bool IsPresent(const PortAssignment& port)
{
    return port.device.has_value();
}

}  // namespace zqv
