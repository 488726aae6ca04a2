#pragma once

#include "setup/FlowmeterLine.h"

namespace zqv {

// A line that hands every exchange to another line. A decorator derives from it and overrides
// only the exchanges it adds to, so that the ones it leaves alone, SendAfterCancel above all,
// still reach the line beneath with their own bounds.
class ForwardingLine : public FlowmeterLine {
public:
    explicit ForwardingLine(FlowmeterLine& line) : m_line(line) {}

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
        return m_line.Send(port, command);
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return m_line.Query(port, command, reply);
    }
    void Close(CommPort& port) override { m_line.Close(port); }
    void EndOperation() override { m_line.EndOperation(); }
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override
    {
        return m_line.SendAfterCancel(port, command);
    }
    std::string LastErrorLine() const override { return m_line.LastErrorLine(); }

protected:
    FlowmeterLine& line() const { return m_line; }

private:
    FlowmeterLine& m_line;
};

// A line of a decorator's own, held in a base listed before ForwardingLine, so that it is
// built before the forwarding base is given it and outlives it.
struct OwnPortLine {
    PortLine ownPortLine;
};

}  // namespace zqv
