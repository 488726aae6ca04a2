#include "serial/LineSettings.h"

#include <cerrno>
#include <optional>
#include <termios.h>

#include "serial/posix/LineSpeed.h"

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
    // No translation of any byte in either direction.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    // No software flow control. A Linux terminal starts with XON/XOFF on, and then a stray
    // 0x13 in a reply (noise, a garbled answer) would vanish from the input and stop our
    // output until a 0x11 that never comes: every later write would wait out its time-out.
    // A serial port without remembered state has no XON/XOFF either. Hardware flow control
    // (CRTSCTS) stays as the port had it.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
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
    if (::tcgetattr(fd, &t) != 0) return LineSetup::CannotRead;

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
    if (result != 0) return LineSetup::CannotWrite;

    if (!constant && !SetArbitraryLineSpeed(fd, speed)) return LineSetup::CannotWrite;

    // A driver may take the settings yet put a speed of its own in place; the line would then
    // carry only garbage, so that counts as the settings refused.
    const std::optional<LineSpeeds> inPlace = CurrentLineSpeedReader()(fd);
    if (!inPlace || inPlace->input != speed || inPlace->output != speed)
        return LineSetup::CannotWrite;
    return LineSetup::Done;
}

}  // namespace zqv
