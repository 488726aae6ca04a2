#include "serial/DeviceHolder.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zqv {
namespace fs = std::filesystem;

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
    if (devicePath.empty() || ::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return {};

    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code hidden;  // another user's process, or one that just ended
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", hidden)) {
            struct stat open {};
            if (::stat(fd.path().c_str(), &open) == 0 && S_ISCHR(open.st_mode) &&
                open.st_rdev == device.st_rdev)
                return {std::stoi(pid), ProcessName(std::stoi(pid))};
        }
    }
    return {};
}

}  // namespace zqv
