/*
 * Keeps the devices set for ports and the system root in one locked store, and works out from them
 * and the devices present what each port stands for. AssignPorts does this in two passes, set
 * ports first and discovered devices second; DevicePathForPort picks one port out of its result.
 */
#include "serial/PortDevices.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace zqv {
namespace {

struct Settings {
    std::mutex mutex;
    std::map<int, std::string> paths;
    std::string root = "/";
};

Settings& settings()
{
    static Settings instance;
    return instance;
}

// Two names of one device (a by-id link and its node) compare equal.
std::string SameDeviceKey(const std::string& path)
{
    // The error_code overload does not throw; when a path cannot be resolved, its plain text
    // serves as the key.
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

std::vector<PortAssignment> AssignPorts()
{
    // Copied under one lock, so paths and root belong together, and the device listing runs
    // without holding the mutex.
    std::map<int, std::string> set;
    std::string root;
    {
        Settings& s = settings();
        std::lock_guard lock(s.mutex);
        set = s.paths;
        root = s.root;
    }
    const std::vector<SerialDevice> present = ListSerialDevices(root);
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
            // A set port keeps its path even when no device is present there; only its device
            // stays empty.
            assignment = {it->second, true, presentAt(it->second)};
            claimed.push_back(SameDeviceKey(it->second));
        }
        ports.push_back(std::move(assignment));
    }
    // The second pass needs the complete claimed list, since a later port may claim an early
    // device. With devices A, B and C present and COM2 set to B, COM1 gets A, COM3 gets C, and
    // COM4 to COM8 keep an empty path.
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
        Settings& s = settings();
        std::lock_guard lock(s.mutex);
        auto it = s.paths.find(portNumber);
        return it == s.paths.end() ? std::string() : it->second;
    }
    // The vector starts at kFirstPort, so COM3 is element 2. Each call lists the devices afresh.
    return AssignPorts()[portNumber - kFirstPort].path;
}

void SetPortDevice(int portNumber, std::string path)
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    // Erasing, rather than storing an empty path, lets the port take a discovered device again.
    if (path.empty())
        s.paths.erase(portNumber);
    else
        s.paths[portNumber] = std::move(path);
}

void ClearPortDevices()
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.paths.clear();
}

void SetSystemRoot(std::string root)
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.root = root.empty() ? "/" : std::move(root);
}

std::string SystemRoot()
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.root;
}

}  // namespace zqv
