#include "serial/PortPresence.h"

namespace zqv {

// AssignPorts found the port's device in the system's list, or did not. A port there has no
// permissions of its own to check: whether it is free is the open's to find out.
PortPresence PresenceOf(const PortAssignment& port)
{
    const bool listed = port.device.has_value();
    return {listed, listed};
}

}  // namespace zqv
