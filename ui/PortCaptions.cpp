#include "PortCaptions.h"

#include <filesystem>

namespace zqv {

PortCaption DescribePort(const PortAssignment& port)
{
    if (port.path.empty()) return {"nothing connected", "No serial device stands for this port."};
    if (port.device) {
        const std::string node = std::filesystem::path(port.device->node).filename().string();
        const std::string description = Describe(*port.device);
        return {node + ": " + description, port.path + "\n" + description};
    }
    std::error_code error;
    if (!std::filesystem::exists(port.path, error))
        return {"not present: " + port.path, port.path + " does not exist."};
    return {port.path, port.path};
}

}  // namespace zqv
