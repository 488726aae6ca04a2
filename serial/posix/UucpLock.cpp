#include "serial/posix/UucpLock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zqv {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLockFolders[] = {"var/lock", "run/lock"};

// A lock file holds ten digits and a line feed; anything far longer is no lock.
constexpr std::size_t kMostLockBytes = 256;

// The lock folders are writable by every local user, so what is found there may be planted:
// a FIFO would block an open or a read forever, a link to /dev/zero would never end. Only a
// small regular file reached without a link counts; anything else is no live lock.
std::string ReadLockFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char bytes[kMostLockBytes + 1];
        ssize_t got;
        do {
            got = ::read(fd, bytes, sizeof bytes);
        } while (got < 0 && errno == EINTR);
        if (got > 0 && std::size_t(got) <= kMostLockBytes) content.assign(bytes, std::size_t(got));
    }
    ::close(fd);
    return content;
}

// Lock files hold the process id as ten ASCII digits and a line feed; some old programs
// write it as a binary 4-byte integer instead. A binary id always has a zero byte (ids stay
// far below 2^24), which text never has; its first byte may well look like a digit.
int ReadLockOwner(const fs::path& file)
{
    const std::string content = ReadLockFile(file);
    if (content.size() == sizeof(int) && content.find('\0') != std::string::npos) {
        int pid = 0;
        std::memcpy(&pid, content.data(), sizeof pid);
        return pid;
    }
    const auto digits = content.find_first_not_of(" \t");
    if (digits != std::string::npos && std::isdigit(static_cast<unsigned char>(content[digits])))
        return std::atoi(content.c_str() + digits);
    return 0;
}

// Signal 0 only asks whether the process exists; another user's process answers EPERM.
bool IsAlive(int pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

std::string LockFileName(const std::string& devicePath)
{
    std::error_code error;
    std::string path = fs::weakly_canonical(devicePath, error).string();
    if (error || path.empty()) path = devicePath;
    const auto dev = path.rfind("/dev/");
    std::string name = dev == std::string::npos ? fs::path(path).filename().string()
                                                : path.substr(dev + std::strlen("/dev/"));
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

int LiveLockHolder(const std::string& devicePath, const fs::path& root)
{
    if (devicePath.empty()) return 0;
    const std::string name = LockFileName(devicePath);
    for (const char* folder : kLockFolders) {
        const int pid = ReadLockOwner(root / folder / name);
        if (pid != ::getpid() && IsAlive(pid)) return pid;
    }
    return 0;
}

}  // namespace zqv
