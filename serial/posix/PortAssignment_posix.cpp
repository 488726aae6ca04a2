/*
 * Gives each port number a device path. Ports with a set device keep that path whether or not it
 * is present; the others share out the remaining discovered devices in listing order. AssignPorts
 * keeps no result, so a free port's device can change between calls as devices come and go. The
 * listing starts from the system root, which a mutex guards.
 */
#include "serial/PortAssignment.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "serial/DevicesSetForPorts.h"

namespace zqv {
namespace {

struct Root {
    std::mutex mutex;
    std::string path = "/";
};

Root& root()
{
    static Root instance;
    return instance;
}

// Two names of one device (a by-id link and its node) compare equal.
std::string SameDeviceKey(const std::string& path)
{
    std::error_code error;
    // Also resolves a path that does not exist, so a set device that is unplugged still gets a
    // key.
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

std::vector<PortAssignment> AssignPorts()
{
    const std::map<int, std::string> set = DevicesSetForPorts();
    const std::vector<SerialDevice> present = ListSerialDevices(SystemRoot());
    auto presentAt = [&](const std::string& path) -> std::optional<SerialDevice> {
        const std::string key = SameDeviceKey(path);
        for (const SerialDevice& device : present)
            if (SameDeviceKey(device.node) == key) return device;
        return std::nullopt;
    };

    std::vector<PortAssignment> ports;
    std::vector<std::string> claimed;
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        PortAssignment assignment;
        if (auto it = set.find(port); it != set.end()) {
            assignment = {it->second, true, presentAt(it->second)};
            claimed.push_back(SameDeviceKey(it->second));
        }
        ports.push_back(std::move(assignment));
    }
    // One iterator serves all free ports, so no entry goes out twice: with A, B and C present and
    // B set for the second port, the first gets A and the third C.
    auto unclaimed = present.begin();
    for (PortAssignment& assignment : ports) {
        if (assignment.set) continue;
        while (unclaimed != present.end() &&
               std::find(claimed.begin(), claimed.end(), SameDeviceKey(unclaimed->node)) !=
                   claimed.end())
            ++unclaimed;
        if (unclaimed == present.end()) break;
        assignment.path = unclaimed->path();
        assignment.device = *unclaimed++;
    }
    return ports;
}

std::string DevicePathForPort(int portNumber)
{
    if (!IsPortNumber(portNumber)) {
        // Only tests set numbers outside COM1 to COM8; they name no discovered device.
        const std::map<int, std::string> set = DevicesSetForPorts();
        const auto it = set.find(portNumber);
        return it == set.end() ? std::string() : it->second;
    }
    // Entries run from kFirstPort upwards without gaps, so the offset is the index.
    return AssignPorts()[portNumber - kFirstPort].path;
}

void SetSystemRoot(std::string path)
{
    Root& r = root();
    std::lock_guard lock(r.mutex);
    r.path = path.empty() ? "/" : std::move(path);
}

std::string SystemRoot()
{
    Root& r = root();
    std::lock_guard lock(r.mutex);
    return r.path;
}

}  // namespace zqv
