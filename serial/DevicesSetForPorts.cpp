#include "serial/DevicesSetForPorts.h"

#include <mutex>

#include "serial/PortAssignment.h"

namespace zqv {
namespace {

// Set from the profile on the window's thread and read by the exchanges' threads and by
// zqv's one thread per port.
struct Store {
    std::mutex mutex;
    std::map<int, std::string> paths;
};

Store& store()
{
    static Store instance;
    return instance;
}

}  // namespace

std::map<int, std::string> DevicesSetForPorts()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.paths;
}

void SetPortDevice(int portNumber, std::string path)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (path.empty())
        s.paths.erase(portNumber);
    else
        s.paths[portNumber] = std::move(path);
}

void ClearPortDevices()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.paths.clear();
}

}  // namespace zqv
