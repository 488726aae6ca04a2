#include "serial/PortAssignment.h"

#include <map>

#include "serial/win/ComNames_win.h"
#include "serial/DevicesSetForPorts.h"

namespace zqv {

std::vector<PortAssignment> AssignPorts()
{
    const std::map<int, std::string> set = DevicesSetForPorts();
    const std::vector<SerialDevice> present = ListSerialDevices({});
    std::vector<PortAssignment> ports;
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        PortAssignment assignment;
        const auto it = set.find(port);
        assignment.set = it != set.end();
        assignment.path = assignment.set ? it->second : ComDevicePath(port);
        for (const SerialDevice& device : present)
            if (ComparableName(device.node) == ComparableName(assignment.path))
                assignment.device = device;
        ports.push_back(std::move(assignment));
    }
    return ports;
}

std::string DevicePathForPort(int portNumber)
{
    const std::map<int, std::string> set = DevicesSetForPorts();
    if (auto it = set.find(portNumber); it != set.end()) return it->second;
    // Whether COMn is there is the open's to find out: the system's list of ports may miss
    // some drivers' ports. COM0 and below name nothing; an empty name fails as no device.
    return portNumber < 1 ? std::string() : ComDevicePath(portNumber);
}

}  // namespace zqv
