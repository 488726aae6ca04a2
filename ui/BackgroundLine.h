#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

#include "setup/ForwardingLine.h"

class QEventLoop;

namespace zqv {

// The exchanges of another line, run on a worker thread of this line's own while the calling
// thread (the window's) keeps its event loop running: it repaints, answers the desktop and
// takes the user's Escape. The operation itself stays on the window's thread, so it touches
// the widgets and opens its message boxes there, and runs one exchange at a time exactly as
// before. Opening and closing the port run there too: a network port's open looks up a name
// and connects, and its close waits for the server.
// The worker is started at the first exchange and lives as long as the line, so an exchange
// costs a hand-off, not a thread.
class BackgroundLine final : public ForwardingLine {
public:
    explicit BackgroundLine(FlowmeterLine& line) : ForwardingLine(line) {}
    ~BackgroundLine() override;
    BackgroundLine(const BackgroundLine&) = delete;
    BackgroundLine& operator=(const BackgroundLine&) = delete;

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        return RunAside([&] { return ForwardingLine::Probe(portNumber, baud, failure); });
    }
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        return RunAside([&] { return ForwardingLine::Open(port, portNumber, baud); });
    }
    CommandResult Send(CommPort& port, std::string_view command) override
    {
        return RunAside([&] { return ForwardingLine::Send(port, command); });
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return RunAside([&] { return ForwardingLine::Query(port, command, reply); });
    }
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override
    {
        return RunAside([&] { return ForwardingLine::SendAfterCancel(port, command); });
    }
    void Close(CommPort& port) override
    {
        RunAside([&] {
            ForwardingLine::Close(port);
            return true;
        });
    }
    void EndOperation() override
    {
        RunAside([&] {
            ForwardingLine::EndOperation();
            return true;
        });
    }

private:
    template <class Exchange>
    std::invoke_result_t<Exchange> RunAside(Exchange exchange)
    {
        std::invoke_result_t<Exchange> result{};
        RunWhileServingEvents([&] { result = exchange(); });
        return result;
    }

    // Hands work to the worker and serves this thread's events until it has ended.
    void RunWhileServingEvents(const std::function<void()>& work);
    void Serve();

    // What the two threads share, under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_work = nullptr;  // handed over, not yet ended
    QEventLoop* m_waiting = nullptr;                // told when the work has ended
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace zqv
