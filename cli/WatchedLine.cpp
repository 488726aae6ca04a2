/*
 * Forwards each call to the wrapped line and notes how it went. Send and Query first test ended(),
 * then forward, Record the result with its start time, and let Watch look at the port. Record sets
 * m_stoppedAnswering and Watch sets m_lineLost; neither is cleared here, so one silent or lost
 * exchange holds back every later Send and Query. Probe and Open only note a shortage of open
 * files.
 */
#include "cli/WatchedLine.h"

#include <cerrno>
#include <utility>

#include "protocol/Exchange.h"
#include "serial/CommPort.h"
#include "serial/OpenFailure.h"

namespace zqv::cli {

using Clock = std::chrono::steady_clock;

std::string ShownErrorLine(std::string_view errorLine)
{
    constexpr std::size_t kShownLength = 40;
    if (errorLine.size() <= kShownLength) return std::string(errorLine);
    // The limit is on the text kept, not on the result: 41 characters come back as 40 plus the
    // three dots.
    return std::string(errorLine.substr(0, kShownLength)) + "...";
}

namespace {

bool OutOfOpenFiles(const OpenFailure& failure)
{
    // EMFILE is the process's own limit and ENFILE the whole system's; systemError is consulted
    // only for Unusable.
    return failure.error == OpenError::Unusable &&
           (failure.systemError == EMFILE || failure.systemError == ENFILE);
}

}  // namespace

Presence WatchedLine::Probe(int portNumber, std::uint32_t baud, OpenFailure& failure)
{
    const Presence presence = line().Probe(portNumber, baud, failure);
    // Once set it stays set, even when a later probe succeeds.
    m_outOfOpenFiles = m_outOfOpenFiles || OutOfOpenFiles(failure);
    return presence;
}

Opening WatchedLine::Open(CommPort& port, int portNumber, std::uint32_t baud)
{
    const Opening opening = line().Open(port, portNumber, baud);
    if (opening == Opening::NotOpen)
        m_outOfOpenFiles = m_outOfOpenFiles || OutOfOpenFiles(port.openFailure());
    return opening;
}

CommandResult WatchedLine::Send(CommPort& port, std::string_view command)
{
    // The command is kept as NotSent, so the report can still name it, and Cancelled makes the
    // caller stop as on a cancel.
    if (ended()) {
        Record(command, Reply::NotSent, Clock::now());
        return CommandResult::Cancelled;
    }
    // Taken before the call, so that Record can compare the whole wait with the deadline.
    const auto began = Clock::now();
    const CommandResult result = line().Send(port, command);
    switch (result) {
    case CommandResult::Acknowledged: Record(command, Reply::Answered, began); break;
    case CommandResult::Refused:
        Record(command, Reply::Refused, began, line().LastErrorLine());
        break;
    case CommandResult::NotAcknowledged: Record(command, Reply::NoAnswer, began); break;
    case CommandResult::Cancelled:
    case CommandResult::CancelledWaiting: Record(command, Reply::NotSent, began); break;
    }
    // The line can drop during the exchange itself; looking afterwards lets the next call see it.
    Watch(port);
    return result;
}

QueryResult WatchedLine::Query(CommPort& port, std::string_view command, std::string& reply)
{
    if (ended()) {
        Record(command, Reply::NotSent, Clock::now());
        // Nothing was asked, so a value left from an earlier query must not pass for an answer.
        reply.clear();
        return QueryResult::Cancelled;
    }
    const auto began = Clock::now();
    const QueryResult result = line().Query(port, command, reply);
    switch (result) {
    case QueryResult::Answered: Record(command, Reply::Answered, began); break;
    case QueryResult::NoAnswer:
        // An error line is a refusal of the query, not silence: the flowmeter is there.
        if (std::string errorLine = line().LastErrorLine(); !errorLine.empty())
            Record(command, Reply::Refused, began, std::move(errorLine));
        else
            Record(command, Reply::NoAnswer, began);
        break;
    case QueryResult::Cancelled: Record(command, Reply::NotSent, began); break;
    }
    Watch(port);
    return result;
}

CommandResult WatchedLine::SendAfterCancel(CommPort& port, std::string_view command)
{
    // Tests only the lost line, not ended(): after mere silence the rate is still to be put back.
    if (m_lineLost) {
        Record(command, Reply::NotSent, Clock::now(), {}, true);
        return CommandResult::Cancelled;
    }
    const auto began = Clock::now();
    const CommandResult result = line().SendAfterCancel(port, command);
    switch (result) {
    case CommandResult::Acknowledged: Record(command, Reply::Answered, began, {}, true); break;
    case CommandResult::Refused:
        Record(command, Reply::Refused, began, line().LastErrorLine(), true);
        break;
    // Unlike in Send, a cancelled result counts as no answer here, not as not sent.
    case CommandResult::NotAcknowledged:
    case CommandResult::Cancelled:
    case CommandResult::CancelledWaiting: Record(command, Reply::NoAnswer, began, {}, true); break;
    }
    Watch(port);
    return result;
}

void WatchedLine::Watch(const CommPort& port)
{
    m_lineLost = m_lineLost || port.lineLost();
}

void WatchedLine::Record(std::string_view command, Reply reply, Clock::time_point began,
                         std::string errorLine, bool afterCancel)
{
    if (m_show) {
        // Indexed by the value of Reply, so the order must match the enum and a new value needs
        // its text here.
        static constexpr const char* kShown[] = {"answered", "refused", "no answer", "not sent"};
        // Shows the command up to its carriage return, or whole when it has none; the exchange
        // kept below holds it in full.
        std::string line(command.substr(0, command.find('\r')));
        line += std::string(": ") + kShown[static_cast<int>(reply)];
        if (!errorLine.empty()) line += " (" + ShownErrorLine(errorLine) + ")";
        m_show(line);
    }
    // errorLine is moved away here, so the display above has to come first.
    m_exchanges.push_back({std::string(command), reply, std::move(errorLine), afterCancel});
    // A reply that failed fast (a lost line, a garbled answer) says the line is still worth
    // trying; one that used up the whole deadline says the flowmeter has gone silent.
    if (reply == Reply::NoAnswer &&
        Clock::now() - began >= std::chrono::milliseconds(kExchangeDeadlineMs))
        m_stoppedAnswering = true;
}

}  // namespace zqv::cli
