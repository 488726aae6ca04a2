#pragma once

#include <cstdint>

namespace zqv {

// The rate a requested baud opens the line at: the rates the instrument family knows pass
// through, anything else (4800, 0, ...) falls back to 9600.
std::uint32_t LineSpeedFor(std::uint32_t requestedBaud);

enum class LineSetup { Done, CannotRead, CannotWrite };

// Reads the line's settings, changes the speed (LineSpeedFor), 8 data bits, no parity, one
// stop bit, raw binary input and output and no software flow control, writes them back and
// checks that the speed took hold (CannotWrite when the driver put another in place).
// Hardware flow control and the special characters stay as the device had them. Reads on
// the line then return as soon as one byte is there (VMIN 1, VTIME 0), so that a read of
// 0 bytes can only mean a hang-up.
LineSetup ConfigureLine(int fd, std::uint32_t requestedBaud);

}  // namespace zqv
