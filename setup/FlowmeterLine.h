#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/CancelSignal.h"

namespace zqv {

class CommPort;
class PortSharing;
struct OpenFailure;
enum class CommandReply;

// What each step on the line came to. The exchanges below report "true on failure"; the seam
// says it in words once, so that no caller has to remember which way a flag points.
// Cancelled: the user asked the operation to stop, and the wait ended at once; the probe or
// the query may have gone out, but its answer was not awaited. It is never a refusal. A
// setting command tells the two apart (Cancelled, CancelledWaiting).
enum class Presence { Found, NotFound, Cancelled };  // the probe
enum class Opening { Open, NotOpen };                // the form's port
// A setting command also says whether it can have taken effect: a refusal (an error line) and
// a command the cancel kept back did not; any other failure may have.
enum class CommandResult {
    Acknowledged,      // the first reply line was "OK"
    Refused,           // an error line
    NotAcknowledged,   // anything else, or nothing, within the deadline
    Cancelled,         // the cancel came first: nothing was written
    CancelledWaiting,  // written, then the cancel ended the wait for its answer
};
inline bool IsCancel(CommandResult result)
{
    return result == CommandResult::Cancelled || result == CommandResult::CancelledWaiting;
}
inline bool MayHaveTakenEffect(CommandResult result)
{
    return result == CommandResult::Acknowledged || result == CommandResult::NotAcknowledged ||
           result == CommandResult::CancelledWaiting;
}
enum class QueryResult {
    Answered,
    NoAnswer,
    Cancelled
};  // a value line came with the "OK", or not

// The exchanges as the setup operations use them, behind one seam so that the window can run
// them off its own thread (and keep painting) without the operations knowing.
// PortLine is the plain implementation over the form's port. A query that gives NoAnswer
// leaves its reply empty.
class FlowmeterLine {
public:
    virtual ~FlowmeterLine() = default;
    // On NotFound, `failure` says why the probe's port did not open (error None: it opened
    // and nothing answered).
    virtual Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) = 0;
    virtual Opening Open(CommPort& port, int portNumber, std::uint32_t baud) = 0;
    virtual CommandResult Send(CommPort& port, std::string_view command) = 0;
    virtual QueryResult Query(CommPort& port, std::string_view command, std::string& reply) = 0;
    virtual void Close(CommPort& port) = 0;
    // The operation that probed, opened and closed has ended: whatever its opens shared (a
    // connection kept for the next open, what the first open found out) is let go.
    virtual void EndOperation() = 0;
    // The one command an operation still sends once it has been cancelled (putting the sample
    // rate back): it cannot be cancelled itself, and its acknowledgement is awaited for at most
    // kAfterCancelMs, so that a dead line cannot hold the cancel. Every line says how it sends
    // it: a decorator that fell back on Send would lose the bound unseen.
    virtual CommandResult SendAfterCancel(CommPort& port, std::string_view command) = 0;
    // The error line that refused the latest command or query sent, as the flowmeter worded
    // it; empty when that one was not refused. Outside input: shown only once made safe to show.
    virtual std::string LastErrorLine() const = 0;
};

inline constexpr int kAfterCancelMs = 1000;

// The exchanges on the form's port. The token, when raised, ends the wait in progress at once
// (CancelledWaiting) and turns every later exchange into Cancelled before anything is written.
// The probe's port and the form's port share one session from the probe to EndOperation (or
// this line's end): the device is looked at once, and a network port keeps one connection.
class PortLine final : public FlowmeterLine {
public:
    explicit PortLine(CancelToken cancel = {});
    ~PortLine() override;
    PortLine(const PortLine&) = delete;
    PortLine& operator=(const PortLine&) = delete;

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override;
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override;
    CommandResult Send(CommPort& port, std::string_view command) override;
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override;
    void Close(CommPort& port) override;
    void EndOperation() override;
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override;
    std::string LastErrorLine() const override { return m_lastErrorLine; }

private:
    CommandResult Judged(CommandReply reply, bool cancellable = true) const;

    CancelToken m_cancel;
    std::string m_lastErrorLine;
    std::shared_ptr<PortSharing> m_session;
};

}  // namespace zqv
