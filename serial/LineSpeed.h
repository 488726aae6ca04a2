#pragma once

#include <cstdint>
#include <optional>

namespace zqv {

// Linux's arbitrary-rate interface, for line speeds that have no termios constant. It lives in
// a file of its own because its kernel header cannot be included beside <termios.h>.

// Sets both directions of the line to exactly this many baud. False when the device refuses.
bool SetArbitraryLineSpeed(int fd, std::uint32_t baud);

// The output speed the line is set to, in baud, whether or not it has a termios constant.
std::optional<std::uint32_t> ReadLineSpeed(int fd);

}  // namespace zqv
