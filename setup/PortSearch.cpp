#include "setup/PortSearch.h"

#include <algorithm>
#include <thread>

#include "protocol/Queries.h"
#include "serial/CommPort.h"
#include "serial/network/NetworkAddress.h"
#include "serial/PortCheck.h"
#include "serial/PortPresence.h"
#include "setup/FlowmeterLine.h"

namespace zqv {
namespace {

// Why a port is not to be opened at all, found without opening it: a device that is not
// there, not a serial device, not this user's to open, or locked by another program. A
// program that holds it without a lock is looked for by the probe's open, before it opens
// anything: that one look is shared with the numbers' open. A network address has no such
// look-out: its server turns a second client away itself. The probe's device stays open for
// the numbers' queries, so nothing can take it between them.
OpenFailure LookBeforeOpening(const PortAssignment& port)
{
    OpenFailure failure;
    failure.device = port.path;
    if (IsNetworkAddress(port.path)) return failure;
    if (!IsPresent(port)) {
        failure.error = OpenError::Missing;
        return failure;
    }
    return CheckPortDevice(port.path, HolderLook::LeftToTheOpen);
}

// The flowmeter's numbers, on a port where the probe found one. The queries are the Read's,
// on the same line settings; nothing that sets anything goes out.
PortFinding AskNumbers(PortFinding finding, PortLine& line, std::uint32_t baud)
{
    CommPort port;
    if (line.Open(port, finding.portNumber, baud) == Opening::NotOpen) {
        // The probe's device is taken over still open, so only a device gone since (or a
        // network server that will not take the connection again) ends here: the flowmeter
        // was there.
        finding.answer = PortAnswer::Flowmeter;
        return finding;
    }
    const QueryResult serial = line.Query(port, query::kSerialNumber, finding.serialNumber);
    const QueryResult model = serial == QueryResult::Cancelled
                                  ? QueryResult::Cancelled
                                  : line.Query(port, query::kModelNumber, finding.modelNumber);
    line.Close(port);
    finding.answer =
        model == QueryResult::Cancelled ? PortAnswer::Cancelled : PortAnswer::Flowmeter;
    finding.serialNumberAnswered = serial == QueryResult::Answered;
    finding.modelNumberAnswered = model == QueryResult::Answered;
    return finding;
}

PortFinding AskPort(const PortAssignment& assignment, int portNumber, std::uint32_t baud,
                    CancelToken cancel)
{
    PortFinding finding;
    finding.portNumber = portNumber;
    finding.device = assignment.path;
    finding.failure = LookBeforeOpening(assignment);
    if (finding.failure.error != OpenError::None) {
        finding.answer = PortAnswer::NotAsked;
        return finding;
    }
    PortLine line(cancel);  // the probe's open and the queries' open share one look and link
    switch (line.Probe(portNumber, baud, finding.failure)) {
    case Presence::Cancelled: finding.answer = PortAnswer::Cancelled; return finding;
    case Presence::NotFound:
        // The open's own refusal (another program's exclusive mode, a server that serves
        // someone else) is a port not asked; an open port that stayed silent has no flowmeter.
        finding.answer = finding.failure.error == OpenError::None ? PortAnswer::NoFlowmeter
                                                                  : PortAnswer::NotAsked;
        return finding;
    case Presence::Found: break;
    }
    return AskNumbers(std::move(finding), line, baud);
}

}  // namespace

bool IsSearched(const PortAssignment& port)
{
    return !port.path.empty();
}

std::vector<PortFinding> SearchPorts(const std::vector<PortAssignment>& ports, std::uint32_t baud,
                                     CancelToken cancel,
                                     const std::function<void(const PortFinding&)>& report,
                                     const StartThread& start)
{
    std::vector<PortFinding> findings;
    std::vector<const PortAssignment*> searched;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (!IsSearched(ports[i])) continue;
        PortFinding looking;
        looking.portNumber = kFirstPort + static_cast<int>(i);
        looking.device = ports[i].path;
        findings.push_back(std::move(looking));
        searched.push_back(&ports[i]);
    }
    {
        std::vector<std::jthread> threads;
        int error = 0;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            // Once one thread cannot start, the next would not either.
            if (error == 0) {
                error = start(threads, [&, i] {
                    if (report) report(findings[i]);
                    findings[i] = AskPort(*searched[i], findings[i].portNumber, baud, cancel);
                    if (report) report(findings[i]);
                });
            }
            if (error == 0) continue;
            findings[i].answer = PortAnswer::NotStarted;
            findings[i].failure.systemError = error;
            if (report) report(findings[i]);
        }
    }  // every port's thread has ended, and its port closed, here
    return findings;
}

std::string NotStartedText(const std::vector<PortFinding>& findings)
{
    const auto notStarted =
        std::ranges::find(findings, PortAnswer::NotStarted, &PortFinding::answer);
    if (notStarted == findings.end()) return {};
    const auto count =
        std::size_t(std::ranges::count(findings, PortAnswer::NotStarted, &PortFinding::answer));
    return CannotStartJobs(count, notStarted->failure.systemError, findings.size() - count);
}

}  // namespace zqv
