#include "serial/DeviceHolder.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zqv {
namespace fs = std::filesystem;
namespace {

// Pseudo-terminal devices (/dev/pts/N) have the majors 136 to 143, N counted across them.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
// The multiplexer that hands out their other ends.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

int PtyNumber(dev_t device)
{
    const unsigned majorNumber = major(device);
    if (majorNumber < kFirstPtyMajor || majorNumber > kLastPtyMajor) return -1;
    return int((majorNumber - kFirstPtyMajor) * 256 + minor(device));
}

// Which pseudo-terminal an open multiplexer descriptor is the other end of.
int PtyNumberOfMultiplexer(const fs::path& fdInfo)
{
    std::ifstream in(fdInfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("tty-index:")) return std::atoi(line.c_str() + 10);
    }
    return -1;
}

bool IsMultiplexer(const struct stat& open)
{
    return S_ISCHR(open.st_mode) && major(open.st_rdev) == kPtmxMajor &&
           minor(open.st_rdev) == kPtmxMinor;
}

// Whether a process has the device open as a user of it. The process that holds a
// pseudo-terminal's other end (a simulated instrument, a network server) usually keeps the
// device side open too, so that it sees no hang-up between our opens: it is the device, not
// another program using it.
bool UsesDevice(const fs::path& process, const struct stat& device)
{
    const int ptyNumber = PtyNumber(device.st_rdev);
    bool opened = false;
    std::error_code hidden;  // another user's process, or one that just ended
    for (const auto& fd : fs::directory_iterator(process / "fd", hidden)) {
        struct stat open {};
        if (::stat(fd.path().c_str(), &open) != 0) continue;
        if (S_ISCHR(open.st_mode) && open.st_rdev == device.st_rdev) opened = true;
        if (ptyNumber >= 0 && IsMultiplexer(open) &&
            PtyNumberOfMultiplexer(process / "fdinfo" / fd.path().filename()) == ptyNumber)
            return false;
    }
    return opened;
}

// Where sysfs is missing nothing can be told, and the device is taken for what it was set as.
bool IsTerminal(dev_t device)
{
    if (PtyNumber(device) >= 0) return true;  // pseudo-terminals have no sysfs entry
    const fs::path entry = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                           std::to_string(minor(device)) + "/subsystem";
    std::error_code error;
    const fs::path subsystem = fs::read_symlink(entry, error);
    return error || subsystem.filename() == "tty";
}

}  // namespace

bool IsTerminalDevice(const std::string& devicePath)
{
    struct stat device {};
    return ::stat(devicePath.c_str(), &device) == 0 && S_ISCHR(device.st_mode) &&
           IsTerminal(device.st_rdev);
}

std::string ProcessName(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

DeviceHolder FindDeviceHolder(const std::string& devicePath)
{
    struct stat device {};
    if (devicePath.empty() || ::stat(devicePath.c_str(), &device) != 0 ||
        !S_ISCHR(device.st_mode) || !IsTerminal(device.st_rdev))
        return {};

    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (UsesDevice(process.path(), device))
            return {std::stoi(pid), ProcessName(std::stoi(pid))};
    }
    return {};
}

}  // namespace zqv
