#pragma once

#include "serial/PortAssignment.h"

namespace zqv {

// Whether the device a port stands for is there, found without opening it: on POSIX systems
// from the file system, on Windows from the system's list of ports (a device name there is no
// file to look at). Whether it can be opened now is CheckPortDevice's to say, by the open's
// own rules.
bool IsPresent(const PortAssignment& port);

}  // namespace zqv
