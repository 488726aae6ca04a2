#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "serial/CommPort.h"
#include "setup/ForwardingLine.h"

namespace zqv::testing {

// The real exchanges, noting every command the instrument acknowledged, so that a check can
// tell a save that was confirmed from one that was not.
class AcknowledgementLine final : private OwnPortLine, public ForwardingLine {
public:
    AcknowledgementLine() : ForwardingLine(ownPortLine) {}

    CommandResult Send(CommPort& port, std::string_view command) override
    {
        const CommandResult result = ForwardingLine::Send(port, command);
        if (result == CommandResult::Acknowledged) acknowledged.emplace_back(command);
        return result;
    }

    bool WasAcknowledged(std::string_view command) const
    {
        return std::find(acknowledged.begin(), acknowledged.end(), command) != acknowledged.end();
    }

    std::vector<std::string> acknowledged;
};

}  // namespace zqv::testing
