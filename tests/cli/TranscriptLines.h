#pragma once

#include <string>
#include <string_view>

namespace zqv {

// The command lines in a flowmeter's transcript; the probe's "?" lines do not count.
inline int CommandLines(std::string_view transcript)
{
    int lines = 0;
    for (std::size_t at = 0; (at = transcript.find('\r', at)) != std::string::npos; ++at)
        lines += at == 0 || transcript[at - 1] != '?';
    return lines;
}

}  // namespace zqv
