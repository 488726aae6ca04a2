#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "setup/ForwardingLine.h"

namespace zqv::cli {

// How one exchange ended, as the per-field results need it.
enum class Reply {
    Answered,  // a query's value, or a command's "OK"
    Refused,   // an error line
    NoAnswer,  // nothing usable within the deadline, or the line was lost
    NotSent,   // cancelled, or kept back once the line had gone silent
};

struct Exchange {
    std::string command;
    Reply reply = Reply::NotSent;
    std::string errorLine;     // a refusal's, as the flowmeter worded it
    bool afterCancel = false;  // the rate put back once the operation was cancelled
};

// An error line as zqv shows it: the flowmeter's own text, cut to what a line of output can
// hold (a line that never ended runs on until the deadline). Made safe for a terminal where
// it is printed, as all outside text is.
std::string ShownErrorLine(std::string_view errorLine);

// The line as zqv runs it: every exchange is kept, so that zqv can say field by field what
// became of each; and once an exchange has received nothing within its whole deadline, the
// operation is not left to wait that long again for each command still to come. Every later
// exchange ends at once as a cancel does, so the operation stops as it would on Ctrl+C: the
// sample rate is still put back (with the short deadline), and SAVE never goes out.
// A line that is gone (hung up, ended, dropped, a write that failed) ends the operation the
// same way, except that nothing at all is written after it: there is no line to put the rate
// back on.
class WatchedLine final : public ForwardingLine {
public:
    using Shown = std::function<void(const std::string&)>;
    // `show`, when given, is told each exchange as it ends.
    explicit WatchedLine(FlowmeterLine& line, Shown show = {})
        : ForwardingLine(line), m_show(std::move(show))
    {
    }

    bool stoppedAnswering() const { return m_stoppedAnswering; }
    bool lineLost() const { return m_lineLost; }
    // Silent or lost: the exchanges after it were kept back.
    bool ended() const { return m_stoppedAnswering || m_lineLost; }
    // The exchanges since the last call, which starts a new list.
    std::vector<Exchange> TakeExchanges() { return std::exchange(m_exchanges, {}); }

    // The system out of open files (EMFILE, ENFILE) when a port was to be opened: no word on
    // whether a flowmeter is there.
    bool outOfOpenFiles() const { return m_outOfOpenFiles; }

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override;
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override;
    CommandResult Send(CommPort& port, std::string_view command) override;
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override;
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override;

private:
    void Record(std::string_view command, Reply reply, std::chrono::steady_clock::time_point began,
                std::string errorLine = {}, bool afterCancel = false);
    void Watch(const CommPort& port);

    Shown m_show;
    std::vector<Exchange> m_exchanges;
    bool m_stoppedAnswering = false;
    bool m_lineLost = false;
    bool m_outOfOpenFiles = false;
};

}  // namespace zqv::cli
