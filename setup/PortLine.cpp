#include "protocol/Exchange.h"
#include "serial/CommPort.h"
#include "setup/FlowmeterLine.h"

namespace zqv {

namespace {
// Every operation opens the form's port alike: reads wait up to 2000 ms for the count asked.
constexpr std::uint32_t kReadTimeoutMs = 2000;
}  // namespace

bool PortLine::Probe(int portNumber, std::uint32_t baud) { return ProbeFlowmeter(portNumber, baud); }

bool PortLine::Open(CommPort& port, int portNumber, std::uint32_t baud)
{
    port.SetCommPort(portNumber, baud);
    // A failure after the device opened leaves it open and usable; only the open state counts.
    port.OpenCommPort(kReadTimeoutMs, true);
    return port.isOpen();
}

bool PortLine::Send(CommPort& port, std::string_view command) { return SendCommand(port, command); }

bool PortLine::Query(CommPort& port, std::string_view command, std::string& reply)
{
    return QueryCommand(port, command, reply);
}

void PortLine::Close(CommPort& port) { port.CloseCommPort(); }

}  // namespace zqv
