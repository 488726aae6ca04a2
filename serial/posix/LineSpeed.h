#pragma once

#include <cstdint>
#include <optional>

namespace zqv {

// Linux's arbitrary-rate interface, for line speeds that have no termios constant. It lives in
// a file of its own because its kernel header cannot be included beside <termios.h>.

// Sets both directions of the line to exactly this many baud. False when the device refuses.
bool SetArbitraryLineSpeed(int fd, std::uint32_t baud);

struct LineSpeeds {
    std::uint32_t input = 0;
    std::uint32_t output = 0;
};

// The speeds the line is set to, in baud, whether or not they have a termios constant.
std::optional<LineSpeeds> ReadLineSpeeds(int fd);

// What ConfigureLine reads the speeds in place with, to check them: ReadLineSpeeds, unless a
// test puts a driver of its own in its place (one that keeps a speed of its own, which no
// pseudo-terminal does). Returns the reader it replaces.
using LineSpeedReader = std::optional<LineSpeeds> (*)(int fd);
LineSpeedReader ReplaceLineSpeedReader(LineSpeedReader reader);
LineSpeedReader CurrentLineSpeedReader();

}  // namespace zqv
