#include "serial/PortDevices.h"

#include <map>
#include <mutex>

namespace zqv {
namespace {

struct Overrides {
    std::mutex mutex;
    std::map<int, std::string> paths;
};

Overrides& overrides()
{
    static Overrides instance;
    return instance;
}

}  // namespace

std::string DevicePathForPort(int portNumber)
{
    Overrides& o = overrides();
    {
        std::lock_guard lock(o.mutex);
        if (auto it = o.paths.find(portNumber); it != o.paths.end()) return it->second;
    }
    // COMn is the device itself. The device namespace prefix lets numbers above 9 open too;
    // COM0 and below name no device, and an empty name fails like a missing one.
    if (portNumber < 1) return {};
    return "\\\\.\\COM" + std::to_string(portNumber);
}

void SetPortDevice(int portNumber, std::string path)
{
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    if (path.empty())
        o.paths.erase(portNumber);
    else
        o.paths[portNumber] = std::move(path);
}

void ClearPortDevices()
{
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    o.paths.clear();
}

}  // namespace zqv
