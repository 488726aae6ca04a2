/*
 * Asks the file system, without opening the device, whether a port's path exists and allows both
 * reading and writing.
 */
#include "serial/PortPresence.h"

#include <unistd.h>

namespace zqv {

PortPresence PresenceOf(const PortAssignment& port)
{
    PortPresence presence;
    presence.present = !port.path.empty() && ::access(port.path.c_str(), F_OK) == 0;
    presence.canOpen = presence.present && ::access(port.path.c_str(), R_OK | W_OK) == 0;
    return presence;
}

}  // namespace zqv
