#include <iterator>

#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "history/HistoryFile.h"

namespace zqv::cli {
namespace {

// The newest change of the flowmeter that may have reached its saved settings.
const HistoryRecord* LastChange(const std::vector<HistoryRecord>& records,
                                const std::string& serialNumber)
{
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->serialNumber == serialNumber && MayHaveChangedSaved(*it)) return &*it;
    return nullptr;
}

}  // namespace

// Reads the flowmeter, finds its last recorded change and sends the settings from before it,
// as apply sends a file: checked against the flowmeter, asked, saved. It is recorded as a
// change of its own, so a second undo takes the first back.
void UndoPort(PortSession& session)
{
    PortOutcome& outcome = session.outcome();
    session.Step(1, session.job().verify ? 3 : 2, "read");
    SettingsRecord found;
    if (session.ReadFlowmeter(found) != PortSession::ReadEnd::Complete) return;
    const std::string serialNumber = found.Identity("serial_number");

    const HistoryContents history = ReadHistory(HistoryPath());
    for (const std::string& warning : history.warnings) outcome.errors += warning + "\n";
    const HistoryRecord* change = LastChange(history.records, serialNumber);
    if (!change) {
        outcome.errors +=
            "no recorded change of flowmeter " + serialNumber + " to undo; nothing was sent\n";
        session.Fail(ExitStatus::Usage, "nothing to undo");
        return;
    }
    if (!change->before) {
        outcome.errors += "the last change of flowmeter " + serialNumber + " (" + change->time +
                          ", " + change->operation +
                          ") was made without reading it first: its settings before are "
                          "unknown; nothing was sent\n";
        session.Fail(ExitStatus::Usage, "nothing to undo");
        return;
    }
    SettingsRecord before;
    before.flowmeter = {{"serial_number", change->serialNumber},
                        {"model_number", change->modelNumber}};
    before.settings = *change->before;
    session.UseFile(std::move(before), "the change of " + change->time, "before the change");
    SendFile(session, found, "undo");
}

}  // namespace zqv::cli
