/*
 * Makes the history entry of a send in two stages. NoteChange fills session.change() from the
 * commands written and the settings read before them; RecordChange later adds the final outcome,
 * appends the entry to the history file and hands it to the port's outcome. RecordChange therefore
 * has to run once the result is settled.
 */
#include "cli/jobs/ChangeRecord.h"

#include "cli/jobs/PortSession.h"
#include "history/HistoryFile.h"
#include "history/OperationRecord.h"
#include "serial/PortAssignment.h"

namespace zqv::cli {

void NoteChange(PortSession& session, const char* operation, const SettingsRecord& found,
                const FormTexts* asked, SavedSettings saved)
{
    const std::vector<WrittenCommand>& commands = session.recording().commands();
    // A send that wrote no settings leaves no entry, and RecordChange then returns at once.
    if (!WroteSettings(commands)) return;
    HistoryRecord record = NewRecord("zqv", operation);
    record.port = session.job().portLabel;
    record.device = DevicePathForPort(session.job().portNumber);
    record.serialNumber = found.Identity("serial_number");
    record.modelNumber = found.Identity("model_number");
    record.calibrationDate = found.Identity("calibration_date");
    record.before = found.settings;
    DescribeCommands(record, commands, asked, saved,
                     session.line().ended() ? session.EndedReason() : std::string_view());
    session.change() = std::move(record);
}

void RecordChange(PortSession& session)
{
    std::optional<HistoryRecord>& change = session.change();
    if (!change) return;
    PortOutcome& outcome = session.outcome();
    // A result such as "applied, verified" wins; without one the entry falls back on how the save
    // ended.
    change->outcome = outcome.result.empty() ? change->saved : outcome.result;
    // A failed append adds to the errors but leaves the status alone, and the outcome still gets
    // the entry.
    if (const std::string error =
            AppendRecord(HistoryPath(), *change, kHistoryRotateBytes, &change->link);
        !error.empty())
        outcome.errors += std::string(kNotRecorded) + "\n  " + error + "\n";
    outcome.change = std::move(change);
    // A moved-from optional still holds a value; without the reset a second call would append a
    // hollow entry.
    change.reset();
}

}  // namespace zqv::cli
