#pragma once

#include <algorithm>
#include <cctype>
#include <string>

#include "serial/PortAssignment.h"

namespace zqv {

// COMn is the device itself on Windows. The device namespace prefix lets numbers above 9
// open too ("COM10" alone names a file).
inline constexpr const char* kDeviceNamespace = "\\\\.\\";

inline std::string ComDevicePath(int portNumber)
{
    return kDeviceNamespace + PortName(portNumber);
}

// The name people know a device by: COM3 for \\.\COM3; any other path as it is.
inline std::string UserFacingName(const std::string& path)
{
    const std::string prefix = kDeviceNamespace;
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

// Device names ignore case on Windows: \\.\com3 and COM3 are one port.
inline std::string ComparableName(const std::string& path)
{
    std::string name = UserFacingName(path);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

}  // namespace zqv
