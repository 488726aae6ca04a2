#include "serial/LineSettings.h"

#include <cerrno>
#include <optional>
#include <termios.h>

#include "serial/LineSpeed.h"

namespace zqv {
namespace {

std::optional<speed_t> TermiosConstant(std::uint32_t baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return std::nullopt;
    }
}

void MakeRawBinary(termios& t)
{
    // No translation of any byte in either direction; IXON/IXOFF (flow control) are left alone.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    // CLOCAL: the carrier line is not watched, as a three-wire cable has none to give.
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

}  // namespace

LineSetup ConfigureLine(int fd, std::uint32_t requestedBaud)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return LineSetup::CannotRead;

    MakeRawBinary(t);
    const std::uint32_t speed = LineSpeedFor(requestedBaud);
    const std::optional<speed_t> constant = TermiosConstant(speed);
    if (constant) {
        t.c_cflag &= ~CIBAUD;  // input speed follows the output speed
        if (::cfsetospeed(&t, *constant) != 0 || ::cfsetispeed(&t, *constant) != 0)
            return LineSetup::CannotWrite;
    }

    int result;
    do {
        result = ::tcsetattr(fd, TCSANOW, &t);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return LineSetup::CannotWrite;

    if (!constant && !SetArbitraryLineSpeed(fd, speed))
        return LineSetup::CannotWrite;
    return LineSetup::Done;
}

}  // namespace zqv
