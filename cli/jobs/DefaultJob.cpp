#include <algorithm>

#include "cli/jobs/ChangeRecord.h"
#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "protocol/SettingCommands.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {

// The window's Restore defaults, and the settings it read back. A read first learns what the
// flowmeter held, for the history; where no flowmeter answers, nothing is sent.
void DefaultPort(PortSession& session)
{
    session.Step(1, 2, "read");
    SettingsRecord found;
    if (session.ReadFlowmeter(found, "before_fields") == PortSession::ReadEnd::Nothing ||
        session.line().ended())
        return;
    session.Step(2, 2, "restore defaults and read");
    session.recording().Clear();
    const SavedSettings saved = session.form().RestoreDefaults();
    NoteChange(session, "default", found, nullptr, saved);
    const std::vector<Exchange> exchanges = session.line().TakeExchanges();
    const bool messagesOk = session.ReportMessages();
    PortOutcome& outcome = session.outcome();
    // The save still follows a refused DEFAULT; what it saved is then not the factory's.
    const auto restore = std::find_if(exchanges.begin(), exchanges.end(), [](const Exchange& e) {
        return e.command == command::kDefault;
    });
    if (restore != exchanges.end() && restore->reply == Reply::Refused) {
        outcome.errors += session.job().portLabel +
                          ": the flowmeter refused the factory settings (it answered " +
                          ShownErrorLine(restore->errorLine) + ")\n";
        session.Fail(ExitStatus::Refused, "defaults refused");
    }
    session.ReportSave(saved, "the factory settings", exchanges);
    if (!messagesOk || saved != SavedSettings::Saved) return;
    if (session.job().cancel.raised()) {
        // The save was confirmed before the cancel: only the read back was not made.
        outcome.errors += std::string(kSavedNotVerified) + "\n";
        session.Fail(ExitStatus::VerifyFailed, "saved, not verified");
        return;
    }
    if (!session.Succeeded()) return;
    const SettingsRecord record = session.ReadRecord();
    session.ReportRead(exchanges, record);
    session.CheckRatePutBack(exchanges);
    if (session.change())
        TakeReadBack(*session.change(), record.Identity("serial_number"),
                     record.Identity("model_number"), record.Identity("calibration_date"),
                     record.settings);
    outcome.text = WriteSettingsFile(record);
    if (outcome.status == ExitStatus::Done) outcome.result = "defaults restored";
}

}  // namespace zqv::cli
