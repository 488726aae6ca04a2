#include "serial/ExclusiveOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zqv {

int OpenDeviceExclusively(const std::string& path)
{
    if (path.empty())
        return -1;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;

    // The lock is what keeps root out: TIOCEXCL alone lets a privileged open through.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return -1;
    }

    // Also refuse later opens at the terminal level, for programs that do not take the lock.
    // Devices that are not terminals have no such mode; their later steps decide.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseExclusiveDevice(int fd)
{
    ::ioctl(fd, TIOCNXCL);  // not a terminal: nothing to switch off
    ::close(fd);            // releases the lock too; never retried, the descriptor is gone
}

}  // namespace zqv
