#pragma once

#include <string>

#include "serial/OpenFailure.h"

namespace zqv {

// Why CreateFile refused a port, from its GetLastError() code. `device` is the path that was
// opened; `portsOwnDevice` says it is COMn's own \\.\COMn rather than a path set for the
// port, so that "not found" means nothing is connected as COMn. systemError carries the
// nearest errno, so that the cause reads the same as on other systems.
OpenFailure WindowsOpenFailure(const std::string& device, bool portsOwnDevice,
                               unsigned long windowsError);

}  // namespace zqv
