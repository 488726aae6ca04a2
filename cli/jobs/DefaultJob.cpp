#include "cli/jobs/ChangeRecord.h"
#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {

// The window's Restore defaults, and the settings it read back. A read first learns what the
// flowmeter held, for the history; where no flowmeter answers, nothing is sent.
void DefaultPort(PortSession& session)
{
    session.Step(1, 2, "read");
    SettingsRecord found;
    if (session.ReadFlowmeter(found, "before_fields") == PortSession::ReadEnd::Nothing ||
        session.line().stoppedAnswering())
        return;
    session.Step(2, 2, "restore defaults and read");
    session.recording().Clear();
    const SavedSettings saved = session.form().RestoreDefaults();
    NoteChange(session, "default", found, nullptr, saved);
    const std::vector<Exchange> exchanges = session.line().TakeExchanges();
    const bool messagesOk = session.ReportMessages();
    session.ReportSave(saved, "the factory settings", exchanges);
    if (!messagesOk || saved != SavedSettings::Saved) return;
    if (!session.Succeeded()) return;  // a cancel of the read back
    const SettingsRecord record = session.ReadRecord();
    session.ReportRead(exchanges, record);
    if (session.change()) session.change()->after = record.settings;
    PortOutcome& outcome = session.outcome();
    outcome.text = WriteSettingsFile(record);
    if (outcome.status == ExitStatus::Done) outcome.result = "defaults restored";
}

}  // namespace zqv::cli
