/*
 * Identifies the flowmeters on the mapped ports in one search, or hands over to RunOnPorts when
 * options.all is not set. The ports left after the exclusions go to SearchPorts, each finding
 * worth listing becomes a job and an outcome, and ReportOutcomes turns these into the output and
 * the exit status. With no port to search or none to list, it ends with NoFlowmeter.
 */
#include "cli/ports/IdentifyAll.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "cli/output/Console.h"
#include "cli/ExitStatus.h"
#include "cli/ports/Ports.h"
#include "cli/output/Report.h"
#include "cli/ports/RunOnPorts.h"
#include "cli/output/ShellCause.h"
#include "cli/jobs/PortSession.h"
#include "setup/FormMessages.h"
#include "setup/NotFoundCause.h"
#include "setup/PortSearch.h"
#include "setup/SetupForm.h"

namespace zqv::cli {
namespace {

// Takes each byte as one Latin-1 character, so none is refused: 0xb5 becomes U+00B5, where a UTF-8
// reading would lose it.
QString Q(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// COM1 to COM8 as mapped now, those that --exclude names standing for nothing: not asked.
std::vector<PortAssignment> PortsToAsk(const Options& options)
{
    std::vector<PortAssignment> ports = AssignPorts();
    // The position gives the port number, so an excluded entry is emptied, not erased: excluding
    // COM2 clears ports[1] and leaves COM3 at ports[2].
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // NamesPort looks at these two fields only: the name for a value such as 3 or com3, the
        // device for a path or an address.
        PortRow row;
        row.port = PortName(kFirstPort + static_cast<int>(i));
        row.device = ports[i].path;
        if (std::any_of(options.exclude.begin(), options.exclude.end(),
                        [&](const std::string& value) { return NamesPort(value, row); }))
            ports[i] = {};
    }
    return ports;
}

// A device that is not there is no port to list, as without the search.
bool IsListed(const PortFinding& finding)
{
    // A port that failed for another reason, such as Busy or NoPermission, stays listed so that
    // its cause is shown.
    return finding.answer != PortAnswer::NotAsked || (finding.failure.error != OpenError::Missing &&
                                                      finding.failure.error != OpenError::NoDevice);
}

PortOutcome OutcomeOf(const PortFinding& finding, const std::string& label)
{
    PortOutcome outcome;
    switch (finding.answer) {
    case PortAnswer::Flowmeter:
        outcome.serialNumber = finding.serialNumber;
        // Filled in before the check below, so a flowmeter that gave only one of its numbers still
        // has it reported beside the error for the other.
        outcome.text = "Serial number: " + finding.serialNumber +
                       "\nModel number: " + finding.modelNumber + "\n";
        outcome.json.insert("serial_number", Q(finding.serialNumber));
        outcome.json.insert("model_number", Q(finding.modelNumber));
        outcome.result = "identified";
        if (Identified(finding)) break;
        // Not identified, as a read that missed the numbers is not.
        for (const auto& [answered, key] :
             {std::pair{finding.serialNumberAnswered, "serial_number"},
              std::pair{finding.modelNumberAnswered, "model_number"}})
            if (!answered) outcome.errors += std::string("no answer: ") + key + "\n";
        outcome.status = ExitStatus::NoFlowmeter;
        outcome.result = "no answer";
        break;
    case PortAnswer::Looking:  // not left so by a search that has returned
    case PortAnswer::Cancelled:
        outcome.status = ExitStatus::Cancelled;
        outcome.result = "cancelled";
        outcome.errors = "Cancelled.\n";
        break;
    case PortAnswer::NotStarted:
        outcome.status = ExitStatus::NoResources;
        outcome.result = "not started";
        outcome.errors = label + ": not searched: its job did not start (" +
                         std::strerror(finding.failure.systemError) + ")\n";
        break;
    case PortAnswer::NoFlowmeter:
    case PortAnswer::NotAsked: {
        const std::string message(text::kFlowmeterNotFound);
        const std::string cause = NotFoundCause(finding.portNumber, finding.failure, kFormBaudRate);
        outcome.notFound = true;
        outcome.status = ExitStatus::NoFlowmeter;
        outcome.result = "no flowmeter";
        // Only the message's first line is kept, or all of it when it has no line feed. The label
        // is COMn here, so ShellCause just drops the advice about the window's button.
        outcome.errors = label + ": " + message.substr(0, message.find('\n')) + "\n  " +
                         PortSession::OneLine(ShellCause(cause, finding.portNumber, label)) + "\n";
        break;
    }
    }
    return outcome;
}

}  // namespace

int RunIdentify(const Options& options)
{
    if (!options.all) return RunOnPorts(options);
    const std::vector<PortAssignment> ports = PortsToAsk(options);
    if (std::none_of(ports.begin(), ports.end(), IsSearched)) {
        std::cerr << "zqv: no port has a device (see zqv ports)\n";
        return Leave(ExitStatus::NoFlowmeter);
    }
    // Connected before the search starts, so that an interrupt during it reaches the token; static
    // storage keeps the signal alive after this function returns.
    static CancelSignal interrupt;
    CancelOnInterrupt(interrupt);
    std::vector<PortJob> jobs;
    std::vector<PortOutcome> outcomes;
    const std::vector<PortFinding> findings = SearchPorts(ports, kFormBaudRate, interrupt.token());
    for (const PortFinding& finding : findings) {
        // A skipped finding adds to neither vector: jobs[i] and outcomes[i] must stay the same
        // port.
        if (!IsListed(finding)) continue;
        PortJob job;
        job.command = Command::Identify;
        job.portLabel = PortName(finding.portNumber);
        job.portNumber = finding.portNumber;
        // Reads job.portLabel, so it has to come before the job is moved.
        outcomes.push_back(OutcomeOf(finding, job.portLabel));
        jobs.push_back(std::move(job));
    }
    // Reached when devices were mapped but each finding was of one that is not there.
    if (jobs.empty()) {
        std::cerr << "zqv: no port has a device (see zqv ports)\n";
        return Leave(ExitStatus::NoFlowmeter);
    }
    const int status = ReportOutcomes(options, jobs, outcomes);
    // A summary on top of the report; it leaves the status alone, as each NotStarted outcome
    // already carries NoResources.
    if (const std::string notStarted = NotStartedText(findings); !notStarted.empty())
        std::cerr << "zqv: " << notStarted << "\n";
    return status;
}

}  // namespace zqv::cli
