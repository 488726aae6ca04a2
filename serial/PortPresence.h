#pragma once

#include "serial/PortAssignment.h"

namespace zqv {

// Whether the device a port stands for is there, and whether this user may open it, found
// without opening it: on POSIX systems from the file system, on Windows from the system's
// list of ports (a device name there is no file to look at).
struct PortPresence {
    bool present = false;
    bool canOpen = false;
};

PortPresence PresenceOf(const PortAssignment& port);

}  // namespace zqv
