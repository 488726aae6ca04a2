#include "protocol/Exchange.h"
#include "serial/CommPort.h"
#include "serial/PortSharing.h"
#include "serial/PortTimeouts.h"
#include "setup/FlowmeterLine.h"

namespace zqv {

namespace {
// Every operation opens the form's port alike: reads wait up to 2000 ms for the count asked.
constexpr std::uint32_t kReadTimeoutMs = 2000;
}  // namespace

PortLine::PortLine(CancelToken cancel)
    : m_cancel(cancel), m_session(std::make_shared<PortSharing>())
{
}

PortLine::~PortLine() = default;

void PortLine::EndOperation()
{
    m_session->End();
}

// The exchanges answer true on failure; these are the only places that read them. A failure
// with the cancel raised was the cancel's doing, not the flowmeter's.

Presence PortLine::Probe(int portNumber, std::uint32_t baud, OpenFailure& failure)
{
    if (m_cancel.raised()) return Presence::Cancelled;
    const bool notFound = ProbeFlowmeter(portNumber, baud, &failure, m_cancel, m_session);
    // The probe judges what came before its wait ended; a cancel cut that wait short.
    if (m_cancel.raised()) return Presence::Cancelled;
    return notFound ? Presence::NotFound : Presence::Found;
}

Opening PortLine::Open(CommPort& port, int portNumber, std::uint32_t baud)
{
    port.SetCommPort(portNumber, baud);
    port.WatchCancel(m_cancel);
    port.ShareWithin(m_session);
    // A failure after the device opened leaves it open and usable; only the open state counts.
    port.OpenCommPort(kReadTimeoutMs, true);
    return port.isOpen() ? Opening::Open : Opening::NotOpen;
}

CommandResult PortLine::Send(CommPort& port, std::string_view command)
{
    m_lastErrorLine.clear();
    if (m_cancel.raised()) return CommandResult::Cancelled;
    return Judged(ExchangeCommand(port, command, kExchangeDeadlineMs, &m_lastErrorLine));
}

QueryResult PortLine::Query(CommPort& port, std::string_view command, std::string& reply)
{
    m_lastErrorLine.clear();
    if (m_cancel.raised()) {
        reply.clear();
        return QueryResult::Cancelled;
    }
    if (!QueryCommand(port, command, reply, &m_lastErrorLine)) return QueryResult::Answered;
    return m_cancel.raised() ? QueryResult::Cancelled : QueryResult::NoAnswer;
}

void PortLine::Close(CommPort& port)
{
    port.CloseCommPort();
}

CommandResult PortLine::SendAfterCancel(CommPort& port, std::string_view command)
{
    // The reads must end by the short deadline too: each waits the read time-out for a byte.
    const std::uint32_t readTimeout = port.readTimeout();
    port.WatchCancel({});
    port.SetReadTimeout(kAfterCancelMs - kReadMsPerByte);
    const CommandReply reply = ExchangeCommand(port, command, kAfterCancelMs, &m_lastErrorLine);
    port.SetReadTimeout(readTimeout);
    port.WatchCancel(m_cancel);
    return Judged(reply, /*cancellable=*/false);
}

CommandResult PortLine::Judged(CommandReply reply, bool cancellable) const
{
    switch (reply) {
    case CommandReply::Acknowledged: return CommandResult::Acknowledged;
    case CommandReply::Refused: return CommandResult::Refused;
    case CommandReply::Unclear: break;
    }
    // The write itself may be what the cancel stopped; the command still counts as written.
    return cancellable && m_cancel.raised() ? CommandResult::CancelledWaiting
                                            : CommandResult::NotAcknowledged;
}

}  // namespace zqv
