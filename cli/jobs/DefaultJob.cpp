#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {

// The window's Restore defaults, and the settings it read back.
void DefaultPort(PortSession& session)
{
    session.Step(1, 1, "restore defaults and read");
    const SavedSettings saved = session.form().RestoreDefaults();
    const std::vector<Exchange> exchanges = session.line().TakeExchanges();
    const bool messagesOk = session.ReportMessages();
    session.ReportSave(saved, "the factory settings", exchanges);
    if (!messagesOk || saved != SavedSettings::Saved) return;
    if (!session.Succeeded()) return;  // a cancel of the read back
    const SettingsRecord record = session.ReadRecord();
    session.ReportRead(exchanges, record);
    PortOutcome& outcome = session.outcome();
    outcome.text = WriteSettingsFile(record);
    if (outcome.status == ExitStatus::Done) outcome.result = "defaults restored";
}

}  // namespace zqv::cli
