// Only the kernel's own terminal definitions here: <termios.h> would redefine them.
#include "serial/posix/LineSpeed.h"

#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <sys/ioctl.h>

namespace zqv {
namespace {

std::atomic<LineSpeedReader> speedReader = ReadLineSpeeds;

bool GetTermios2(int fd, termios2& t)
{
    int result;
    do {
        result = ::ioctl(fd, TCGETS2, &t);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

bool SetArbitraryLineSpeed(int fd, std::uint32_t baud)
{
    termios2 t{};
    if (!GetTermios2(fd, t)) return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    int result;
    do {
        result = ::ioctl(fd, TCSETS2, &t);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

std::optional<LineSpeeds> ReadLineSpeeds(int fd)
{
    termios2 t{};
    if (!GetTermios2(fd, t)) return std::nullopt;
    // The kernel keeps these as the real rates for constant and arbitrary speeds alike.
    return LineSpeeds{t.c_ispeed, t.c_ospeed};
}

LineSpeedReader ReplaceLineSpeedReader(LineSpeedReader reader)
{
    return speedReader.exchange(reader);
}

LineSpeedReader CurrentLineSpeedReader()
{
    return speedReader.load();
}

}  // namespace zqv
