#pragma once

#include <string>
#include <vector>

namespace zqv::testing {

// The setting commands the flowmeter received, in order, without their carriage returns: what
// a history record's commands must match.
inline std::vector<std::string> SettingCommands(const std::string& transcript)
{
    std::vector<std::string> commands;
    std::size_t start = 0;
    for (std::size_t end; (end = transcript.find('\r', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = transcript.substr(start, end - start);
        if ((line.starts_with('S') && line != "SN") || line == "DEFAULT") commands.push_back(line);
    }
    return commands;
}

}  // namespace zqv::testing
