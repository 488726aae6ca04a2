#include <algorithm>
#include <iterator>

#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "history/HistoryFile.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {
namespace {

// The newest record of a change to the flowmeter's saved settings whose serial number is
// `serialNumber` and, when `modelNumber` is given, whose model number is that too: two
// flowmeters may share a serial number, as the settings files know.
std::vector<HistoryRecord>::const_iterator LastChange(const std::vector<HistoryRecord>& records,
                                                      const std::string& serialNumber,
                                                      const std::string* modelNumber)
{
    const auto found = std::find_if(records.rbegin(), records.rend(), [&](const auto& record) {
        return record.serialNumber == serialNumber &&
               (!modelNumber || record.modelNumber == *modelNumber) && ChangedSaved(record);
    });
    return found == records.rend() ? records.end() : std::prev(found.base());
}

}  // namespace

// Reads the flowmeter, finds its last recorded change and sends the settings from before it,
// as apply sends a file: checked against the flowmeter, asked, saved. It is recorded as a
// change of its own, so a second undo takes the first back. Anything it cannot put back as it
// was turns it away with nothing sent.
void UndoPort(PortSession& session)
{
    PortOutcome& outcome = session.outcome();
    session.Step(1, session.job().verify ? 3 : 2, "read");
    SettingsRecord found;
    if (session.ReadFlowmeter(found) != PortSession::ReadEnd::Complete) return;
    const std::string serialNumber = found.Identity("serial_number");
    const std::string modelNumber = found.Identity("model_number");
    const auto refuse = [&](const std::string& why) {
        outcome.errors += why + "; nothing was sent\n";
        session.Fail(ExitStatus::Usage, "nothing to undo");
    };

    const HistoryContents history = ReadHistory(HistoryPath());
    for (const std::string& warning : history.warnings) outcome.errors += warning + "\n";
    const std::vector<HistoryRecord>& records = history.records;
    const auto change = LastChange(records, serialNumber, &modelNumber);
    if (change == records.end()) {
        const auto other = LastChange(records, serialNumber, nullptr);
        if (other == records.end())
            return refuse("no recorded change of flowmeter " + serialNumber + " to undo");
        return refuse("the last recorded change of serial number " + serialNumber + " (" +
                      other->time + ") was made to a model " + other->modelNumber + ", and " +
                      session.job().portLabel + " has a model " + modelNumber +
                      ": it is another flowmeter");
    }
    const std::string which = "the change of flowmeter " + serialNumber + " (" + change->time +
                              ", " + change->operation + ")";
    if (!change->before)
        return refuse(which +
                      " was made without reading it first: its settings before are unknown");
    if (const std::string error = CheckSettings(*change->before); !error.empty())
        return refuse("the settings from before " + which + " cannot be sent: " + error);
    // A percentage or a scroll rate that the settings before lack is put back by its carrier:
    // Oxygen has no percentage, a single-parameter scroll mode no rate.
    const auto putBack = [&](const std::string& key) {
        return change->before->contains(key) ||
               change->before->contains(std::string(CarrierKeyOf(key)));
    };
    std::string missing;
    for (const std::string& key : KeysMaybeChanged(*change))
        if (!putBack(key)) missing += (missing.empty() ? "" : ", ") + key;
    if (!missing.empty()) {
        // The listing numbers the records newest first.
        const auto number = std::to_string(std::distance(change, records.end()));
        return refuse("not put back: " + missing + ": the settings from before " + which +
                      " do not hold it, so it cannot be undone as it was (zqv history --show " +
                      number + " writes the others as a file for apply)");
    }

    SettingsRecord before;
    before.flowmeter = {{"serial_number", change->serialNumber},
                        {"model_number", change->modelNumber}};
    before.settings = *change->before;
    session.UseFile(std::move(before), "the change of " + change->time, "before the change");
    SendFile(session, found, "undo");
}

}  // namespace zqv::cli
