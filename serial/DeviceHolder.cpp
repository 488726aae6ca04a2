#include "serial/DeviceHolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace zqv {
namespace {

// Pseudo-terminal devices (/dev/pts/N) have the majors 136 to 143, N counted across them.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
constexpr unsigned kPtyMinors = 256;
// The multiplexer that hands out their other ends.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

int PtyNumber(dev_t device)
{
    return PseudoTerminalNumber(major(device), minor(device));
}

// A directory opened relative to another, closed with it. /proc is walked with descriptors
// and names relative to them: every path the kernel need not look up again from the root,
// and every string not built, counts when there are tens of thousands of descriptors.
class Directory {
public:
    Directory(int at, const char* name)
        : m_fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0) m_entries = ::fdopendir(m_fd);
        if (m_fd >= 0 && !m_entries) ::close(m_fd);
    }
    ~Directory()
    {
        if (m_entries) ::closedir(m_entries);  // closes m_fd too
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    bool isOpen() const { return m_entries != nullptr; }
    int fd() const { return m_fd; }
    // The next name, null at the end; "." and ".." are left out.
    const char* Next()
    {
        while (const dirent* entry = ::readdir(m_entries)) {
            if (entry->d_name[0] != '.') return entry->d_name;
        }
        return nullptr;
    }

private:
    int m_fd = -1;
    DIR* m_entries = nullptr;
};

// Which pseudo-terminal an open multiplexer descriptor is the other end of.
int PtyNumberOfMultiplexer(int fdInfoDirectory, const char* descriptor)
{
    const int fd = ::openat(fdInfoDirectory, descriptor, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    const std::string_view info(text, std::size_t(got));
    constexpr std::string_view kIndex = "tty-index:";
    const std::size_t at = info.find(kIndex);
    if (at == std::string_view::npos) return -1;
    std::size_t from = at + kIndex.size();
    while (from < info.size() && (info[from] == ' ' || info[from] == '\t')) ++from;
    int number = -1;
    std::from_chars(info.data() + from, info.data() + info.size(), number);
    return number;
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
bool UsesDevice(int proc, const std::string& pid, const struct stat& device, int ptyNumber)
{
    // Another user's process cannot be looked into without privilege: the open fails at once.
    Directory descriptors(proc, (pid + "/fd").c_str());
    if (!descriptors.isOpen()) return false;
    bool opened = false;
    while (const char* name = descriptors.Next()) {
        struct stat open {};
        if (::fstatat(descriptors.fd(), name, &open, 0) != 0 || !S_ISCHR(open.st_mode)) continue;
        if (open.st_rdev == device.st_rdev) opened = true;
        if (ptyNumber >= 0 && IsMultiplexer(open)) {
            const Directory fdInfo(proc, (pid + "/fdinfo").c_str());
            if (fdInfo.isOpen() && PtyNumberOfMultiplexer(fdInfo.fd(), name) == ptyNumber)
                return false;
        }
    }
    return opened;
}

// Where sysfs is missing nothing can be told, and the device is taken for what it was set as.
bool IsTerminal(dev_t device)
{
    if (PtyNumber(device) >= 0) return true;  // pseudo-terminals have no sysfs entry
    const std::filesystem::path entry = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                                        std::to_string(minor(device)) + "/subsystem";
    std::error_code error;
    const std::filesystem::path subsystem = std::filesystem::read_symlink(entry, error);
    return error || subsystem.filename() == "tty";
}

bool IsProcessId(const char* name, int& pid)
{
    const char* end = name + std::strlen(name);
    const auto [stop, error] = std::from_chars(name, end, pid);
    return error == std::errc() && stop == end && pid > 0;
}

}  // namespace

int PseudoTerminalNumber(unsigned majorNumber, unsigned minorNumber)
{
    if (majorNumber < kFirstPtyMajor || majorNumber > kLastPtyMajor) return -1;
    return int((majorNumber - kFirstPtyMajor) * kPtyMinors + minorNumber);
}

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

    const int ptyNumber = PtyNumber(device.st_rdev);
    const int self = ::getpid();
    Directory processes(AT_FDCWD, "/proc");
    if (!processes.isOpen()) return {};
    while (const char* name = processes.Next()) {
        int pid = 0;
        if (!IsProcessId(name, pid) || pid == self) continue;
        if (UsesDevice(processes.fd(), name, device, ptyNumber)) return {pid, ProcessName(pid)};
    }
    return {};
}

}  // namespace zqv
