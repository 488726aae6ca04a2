#pragma once

#include <string>

namespace zqv {

struct DeviceHolder {
    int pid = 0;       // 0: nobody that this user can see
    std::string name;  // the program's name, as the kernel keeps it
};

// Another process that has the device open, found through /proc. Only processes whose open
// files this user may look at can be found: all of them for root, one's own otherwise.
DeviceHolder FindDeviceHolder(const std::string& devicePath);

// The program name of a process, empty when it is gone or hidden.
std::string ProcessName(int pid);

}  // namespace zqv
