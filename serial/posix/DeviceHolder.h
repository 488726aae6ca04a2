#pragma once

#include <string>

namespace zqv {

struct DeviceHolder {
    int pid = 0;       // 0: nobody that this user can see
    std::string name;  // the program's name, as the kernel keeps it
};

// Another process that has the device open, found through /proc. Only processes whose open
// files this user may look at can be found: all of them for root, one's own otherwise. Only
// terminals have holders. The look costs a system call for every descriptor of every process
// looked into, so callers make it once per use of the device, not once per open.
DeviceHolder FindDeviceHolder(const std::string& devicePath);

// Whether a device is a terminal, as far as the system says without opening it: other
// character devices (/dev/null, say) are open in many programs at once and hold nothing.
bool IsTerminalDevice(const std::string& devicePath);

// The program name of a process, empty when it is gone or hidden.
std::string ProcessName(int pid);

// The N of /dev/pts/N for a device number, -1 for any other device.
int PseudoTerminalNumber(unsigned majorNumber, unsigned minorNumber);

}  // namespace zqv
