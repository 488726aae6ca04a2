#include "serial/posix/ExclusiveOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "serial/posix/DeviceHolder.h"
#include "serial/posix/UucpLock.h"

namespace zqv {
namespace {

// The group whose members may open the device (dialout on Debian), for the advice to join it.
std::string DeviceGroup(const std::string& path)
{
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0) return {};
    const group* owner = ::getgrgid(device.st_gid);
    return owner ? owner->gr_name : std::string();
}

OpenError ErrorOfOpen(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return OpenError::Missing;
    case EACCES:
    case EPERM: return OpenError::NoPermission;
    case EBUSY: return OpenError::Busy;  // another program's exclusive open
    default: return OpenError::Unusable;
    }
}

int Refuse(OpenFailure* failure, OpenFailure why)
{
    if (failure) *failure = std::move(why);
    return -1;
}

// The one place a refusal is put into words: the holder goes with a busy device, and the
// group to join with a device this user may not open.
OpenFailure Failure(OpenError cause, const std::string& path, int error = 0,
                    DeviceHolder holder = {})
{
    OpenFailure failure;
    failure.error = cause;
    failure.device = path;
    failure.systemError = error;
    if (cause == OpenError::Busy) {
        failure.holderPid = holder.pid;
        failure.holderName = std::move(holder.name);
    }
    if (cause == OpenError::NoPermission) failure.deviceGroup = DeviceGroup(path);
    return failure;
}

OpenFailure Held(const std::string& path, int error, DeviceHolder holder)
{
    return Failure(OpenError::Busy, path, error, std::move(holder));
}

// Someone else already using the device: a live lock file names them, or they have it open.
std::optional<OpenFailure> HeldBeforeOpen(const std::string& path,
                                          const std::filesystem::path& lockRoot,
                                          bool lookForHolders = true)
{
    if (const int holder = LiveLockHolder(path, lockRoot))
        return Held(path, 0, {holder, ProcessName(holder)});
    if (!lookForHolders) return std::nullopt;
    if (DeviceHolder holder = FindDeviceHolder(path); holder.pid > 0)
        return Held(path, EBUSY, std::move(holder));
    return std::nullopt;
}

}  // namespace

OpenFailure CheckDeviceOpens(const std::string& path, const std::filesystem::path& lockRoot,
                             bool lookForHolders)
{
    if (path.empty()) return Failure(OpenError::NoDevice, path);
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0) return Failure(ErrorOfOpen(errno), path, errno);
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        return Failure(ErrorOfOpen(error), path, error);
    }
    if (!IsTerminalDevice(path)) return Failure(OpenError::NotSerial, path, ENOTTY);
    if (auto held = HeldBeforeOpen(path, lockRoot, lookForHolders)) return std::move(*held);
    return Failure(OpenError::None, path);
}

int OpenDeviceExclusively(const std::string& path, OpenFailure* failure,
                          const std::filesystem::path& lockRoot, bool lookForHolders)
{
    if (failure) *failure = {};
    if (path.empty()) return Refuse(failure, Failure(OpenError::NoDevice, path));
    if (auto held = HeldBeforeOpen(path, lockRoot, lookForHolders))
        return Refuse(failure, std::move(*held));

    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (ErrorOfOpen(error) == OpenError::Busy)
            return Refuse(failure, Held(path, error, FindDeviceHolder(path)));
        return Refuse(failure, Failure(ErrorOfOpen(error), path, error));
    }

    // The lock is what keeps root out: TIOCEXCL alone lets a privileged open through.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        return Refuse(failure, Held(path, error, FindDeviceHolder(path)));
    }

    // Also refuse later opens at the terminal level, for programs that do not take the lock.
    // Devices that are not terminals have no such mode; their later steps decide.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        return Refuse(failure, Failure(OpenError::Unusable, path, error));
    }
    return fd;
}

void CloseExclusiveDevice(int fd)
{
    ::ioctl(fd, TIOCNXCL);  // not a terminal: nothing to switch off
    ::close(fd);            // releases the lock too; never retried, the descriptor is gone
}

}  // namespace zqv
