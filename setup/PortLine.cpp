#include "protocol/Exchange.h"
#include "serial/CommPort.h"
#include "setup/FlowmeterLine.h"

namespace zqv {

namespace {
// Every operation opens the form's port alike: reads wait up to 2000 ms for the count asked.
constexpr std::uint32_t kReadTimeoutMs = 2000;
}  // namespace

// The exchanges answer true on failure; these are the only places that read them.

Presence PortLine::Probe(int portNumber, std::uint32_t baud, OpenFailure& failure)
{
    return ProbeFlowmeter(portNumber, baud, &failure) ? Presence::NotFound : Presence::Found;
}

Opening PortLine::Open(CommPort& port, int portNumber, std::uint32_t baud)
{
    port.SetCommPort(portNumber, baud);
    // A failure after the device opened leaves it open and usable; only the open state counts.
    port.OpenCommPort(kReadTimeoutMs, true);
    return port.isOpen() ? Opening::Open : Opening::NotOpen;
}

CommandResult PortLine::Send(CommPort& port, std::string_view command)
{
    return SendCommand(port, command) ? CommandResult::NotAcknowledged : CommandResult::Acknowledged;
}

QueryResult PortLine::Query(CommPort& port, std::string_view command, std::string& reply)
{
    return QueryCommand(port, command, reply) ? QueryResult::NoAnswer : QueryResult::Answered;
}

void PortLine::Close(CommPort& port) { port.CloseCommPort(); }

}  // namespace zqv
