/*
 * Swaps, then adds noise, then joins the lines; noise put in first would turn "OK" into "#OK" and
 * the swap test would fail.
 */
#include "sim/ReplyFormat.h"

#include <utility>

namespace zqv::sim {

std::string FormatReply(std::vector<std::string> lines, const Faults& faults)
{
    if (faults.valueBeforeOk && lines.size() == 2 && lines.front() == "OK") {
        std::swap(lines.front(), lines.back());
    }
    if (faults.noise) {
        for (auto& line : lines) line.insert(line.begin(), kNoiseByte);
    }
    return JoinReplyLines(lines, faults.lineFeedFirst ? "\n\r" : "\r\n");
}

}  // namespace zqv::sim
