#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "serial/CommPort.h"
#include "setup/FlowmeterLine.h"

namespace zqv::testing {

// The real exchanges, noting every command the instrument acknowledged, so that a check can
// tell a save that was confirmed from one that was not.
class AcknowledgementLine final : public FlowmeterLine {
public:
    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        return m_line.Probe(portNumber, baud, failure);
    }
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        return m_line.Open(port, portNumber, baud);
    }
    CommandResult Send(CommPort& port, std::string_view command) override
    {
        const CommandResult result = m_line.Send(port, command);
        if (result == CommandResult::Acknowledged) acknowledged.emplace_back(command);
        return result;
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return m_line.Query(port, command, reply);
    }
    void Close(CommPort& port) override { m_line.Close(port); }

    bool WasAcknowledged(std::string_view command) const
    {
        return std::find(acknowledged.begin(), acknowledged.end(), command) != acknowledged.end();
    }

    std::vector<std::string> acknowledged;

private:
    PortLine m_line;
};

}  // namespace zqv::testing
