#pragma once

#include <functional>
#include <type_traits>

#include "setup/FlowmeterLine.h"

namespace zqv {

// The exchanges of another line, each run on a thread of its own while the calling thread
// (the window's) keeps its event loop running: it repaints, answers the desktop and takes the
// user's Escape. The operation itself stays on the window's thread, so it touches the widgets
// and opens its message boxes there, and runs one exchange at a time exactly as before.
// Opening and closing the port do not wait, and run in place.
class BackgroundLine final : public FlowmeterLine {
public:
    explicit BackgroundLine(FlowmeterLine& line) : m_line(line) {}

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        return RunAside([&] { return m_line.Probe(portNumber, baud, failure); });
    }
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        return m_line.Open(port, portNumber, baud);
    }
    CommandResult Send(CommPort& port, std::string_view command) override
    {
        return RunAside([&] { return m_line.Send(port, command); });
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return RunAside([&] { return m_line.Query(port, command, reply); });
    }
    void Close(CommPort& port) override { m_line.Close(port); }
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override
    {
        return RunAside([&] { return m_line.SendAfterCancel(port, command); });
    }

private:
    template <class Exchange>
    static std::invoke_result_t<Exchange> RunAside(Exchange exchange)
    {
        std::invoke_result_t<Exchange> result{};
        RunWhileServingEvents([&] { result = exchange(); });
        return result;
    }

    // Runs work on a thread of its own and serves this thread's events until it has ended.
    static void RunWhileServingEvents(const std::function<void()>& work);

    FlowmeterLine& m_line;
};

}  // namespace zqv
