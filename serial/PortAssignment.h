#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serial/DeviceDiscovery.h"

namespace zqv {

// COM1 to COM8; any other number names no port (and, stored, means none has been chosen).
inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 8;
constexpr bool IsPortNumber(int portNumber)
{
    return portNumber >= kFirstPort && portNumber <= kLastPort;
}

// "COM3": the name a port goes by, in the profile, in messages and on the command line.
inline std::string PortName(int portNumber)
{
    return "COM" + std::to_string(portNumber);
}

// What COMn stands for on this platform. A port with a device set for it (from the profile's
// "Ports" section, or by a test) keeps that device. On Windows every other port stands for
// its own device \\.\COMn, present or not. Elsewhere the other ports take the serial
// devices present that no set port names, in ListSerialDevices' order: so with nothing set,
// COM1 is the first USB adapter. A port left over stands for nothing.
struct PortAssignment {
    std::string path;                    // empty: nothing stands behind this port
    bool set = false;                    // the path was set, not discovered
    std::optional<SerialDevice> device;  // the device present at the path, if one is
};

// Ports kFirstPort to kLastPort, in order, from one fresh look at the devices present.
std::vector<PortAssignment> AssignPorts();

// The device path of one port; empty when the port stands for nothing.
std::string DevicePathForPort(int portNumber);

void SetPortDevice(int portNumber, std::string path);  // empty path removes the setting
void ClearPortDevices();

#ifndef _WIN32
// The folder that devices, sysfs and lock files are looked for under: "/" unless tests point
// it at a fake tree. Windows lists its ports in the registry, which has no such folder.
void SetSystemRoot(std::string root);
std::string SystemRoot();
#endif

}  // namespace zqv
