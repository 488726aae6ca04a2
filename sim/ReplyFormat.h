#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/PtyFlowmeter.h"

namespace zqv::sim {

// The stray byte that Faults::noise puts in front of every reply line. It is printable, so
// it stays in the line text the program reads ("#OK" is no acknowledgement).
inline constexpr char kNoiseByte = '#';

// The bytes of a reply, with the reply-shaping faults applied: value line before "OK",
// "\n\r" line ends, noise in front of each line.
std::string FormatReply(std::vector<std::string> lines, const Faults& faults);

}  // namespace zqv::sim
