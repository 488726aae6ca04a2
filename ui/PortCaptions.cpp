#include "PortCaptions.h"

#include <filesystem>

#include "serial/network/NetworkAddress.h"
#include "serial/PortPresence.h"

namespace zqv {

PortCaption DescribePort(const PortAssignment& port)
{
    if (port.path.empty()) return {"nothing connected", "No serial device stands for this port."};
    if (port.device) {
        // The caption has room for the node and the product; the serial number, which tells
        // two adapters of one kind apart, is in the details with the full path.
        SerialDevice brief = *port.device;
        brief.serialNumber.clear();
        const std::string node = std::filesystem::path(brief.node).filename().string();
        return {node + ": " + Describe(brief), port.path + "\n" + Describe(*port.device)};
    }
    if (IsNetworkAddress(port.path))
        return {port.path,
                port.path + "\nA port on a serial device server, reached over the network."};
    if (!IsPresent(port)) return {"not present: " + port.path, port.path + " does not exist."};
    return {port.path, port.path};
}

}  // namespace zqv
