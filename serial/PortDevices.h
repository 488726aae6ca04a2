#pragma once

#include <string>

namespace zqv {

// COMn on this platform: a device path per port number. Without an override COMn is
// /dev/ttyS<n-1>; the application fills overrides from the user's profile, tests point a
// port number at a pseudo-terminal.
std::string DevicePathForPort(int portNumber);
void SetPortDevice(int portNumber, std::string path);  // empty path removes the override
void ClearPortDevices();

}  // namespace zqv
