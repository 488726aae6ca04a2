/*
 * Passes the listed baud rates through unchanged and replaces others with a fallback.
 */
#include "serial/LineSettings.h"

namespace zqv {

std::uint32_t LineSpeedFor(std::uint32_t requestedBaud)
{
    switch (requestedBaud) {
    case 9600:
    case 14400:
    case 19200:
    case 38400:
    case 56000:
    case 57600:
    case 115200:
    case 128000:
    case 256000: return requestedBaud;
    // A default CommPort's baud of 0 becomes 9600 here.
    default: return 9600;
    }
}

}  // namespace zqv
