#include "cli/jobs/ChangeRecord.h"
#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"

namespace zqv::cli {
namespace {

// The flowmeter, and what the file would change on it, as a list before the question.
std::string ChangeList(const PortSession& session, const SettingsRecord& found)
{
    const PortJob& job = session.job();
    const auto identity = [&](const char* key) {
        const std::string value = found.Identity(key);
        return value.empty() ? std::string("?") : value;
    };
    std::string list = job.portLabel + ": flowmeter " + identity("serial_number") + ", model " +
                       identity("model_number") + "\n";
    const std::vector<FieldDifference> changes = DifferencesFromFile(found, session.file());
    if (changes.empty()) list += "  nothing changes; the settings are sent and saved again\n";
    for (const FieldDifference& change : changes)
        list += "  " + change.key + ": " +
                (change.flowmeter.empty() ? "(none)" : change.flowmeter) + " -> " + change.file +
                "\n";
    return list;
}

// The file's fields whose commands were written, in the order of a settings file.
std::string WrittenFieldNames(const FieldReports& reports, const SettingsRecord& file)
{
    std::string names;
    for (const FieldReport& report : reports) {
        if (report.result == FieldResult::NotSent || !file.settings.contains(report.key)) continue;
        names += (names.empty() ? "" : ", ") + report.key;
    }
    return names;
}

// The confirmed save's settings read back and compared with the file.
void Verify(PortSession& session, int steps)
{
    PortOutcome& outcome = session.outcome();
    session.Step(3, steps, "verify");
    SettingsRecord back;
    const PortOutcome beforeVerify = outcome;
    const PortSession::ReadEnd end = session.ReadFlowmeter(back, "verify_fields");
    if (end == PortSession::ReadEnd::Nothing && session.job().cancel.raised()) {
        // The save was confirmed before the cancel: only the check was not made, and
        // "cancelled" would say the saved settings are unchanged.
        outcome = beforeVerify;
        outcome.errors += std::string(kSavedNotVerified) + "\n";
        session.Fail(ExitStatus::VerifyFailed, "saved, not verified");
        return;
    }
    if (end == PortSession::ReadEnd::Nothing) return;
    if (session.Compare(back)) {
        outcome.text += session.notAsAsked().empty()
                            ? "verified: the flowmeter holds the file's settings\n"
                            : "verified: the flowmeter holds the file's settings that it "
                              "took\n";
        if (outcome.status == ExitStatus::Done) outcome.result += ", verified";
    } else {
        session.Fail(ExitStatus::VerifyFailed, "verify failed");
    }
}

}  // namespace

// The file's settings sent as the window's Send sends them, after a read that shows they fit
// the flowmeter; with --dry-run only the differences; with --verify read back after the save.
void ApplyPort(PortSession& session)
{
    session.Step(1, session.job().verify ? 3 : 2, "read");
    SettingsRecord found;
    if (session.ReadFlowmeter(found) != PortSession::ReadEnd::Complete)
        return;  // nothing is sent then
    SendFile(session, found, "apply");
}

void SendFile(PortSession& session, const SettingsRecord& found, const char* operation)
{
    const PortJob& job = session.job();
    const SettingsRecord& file = session.file();
    PortOutcome& outcome = session.outcome();
    SetupForm& form = session.form();
    const int steps = job.verify ? 3 : 2;
    const SetupForm::ReadFindings& read = *form.lastRead();
    if (!session.FileFits(found)) return;

    const bool question = job.ask != nullptr;
    if (question && !job.ask(ChangeList(session, found))) {
        outcome.errors += "Cancelled; nothing was sent.\n";
        session.Fail(ExitStatus::Cancelled, "declined");
        return;
    }
    if (job.dryRun) {
        if (session.Compare(found)) {
            outcome.result = "nothing to change";
        } else {
            session.Fail(ExitStatus::Different, "would change");
        }
        return;
    }
    // The question may have waited long enough for another flowmeter to be put on the port.
    if (question && !session.StillTheFlowmeterRead(found)) return;

    // The file's settings go into the form as the user would type and pick them; Send
    // then runs as the button does.
    form.TakeForm();
    PutSettingsIntoForm(file, form);
    // A rate the file gives is the user's choice, 2 ms included (undo's too: the user asked
    // for the settings from before a change, as they were).
    if (file.settings.contains(std::string(key::kSampleRate))) form.SampleRateChosen();
    form.ShowForm();
    form.TakeForm();
    const FormTexts asked = form;
    session.Step(2, steps, "send");
    session.recording().Clear();
    const SavedSettings saved = form.SendSettings();
    NoteChange(session, operation, found, &asked, saved);
    const std::vector<Exchange> exchanges = session.line().TakeExchanges();
    const bool messagesOk = session.ReportMessages();
    FieldReports reports;
    if (messagesOk) {
        reports = SendResults(exchanges, file, read.hasScrollModes,
                              job.cancel.raised() ? "cancelled" : session.EndedReason());
        session.Report(reports);
        session.CheckRatePutBack(exchanges);
        if (!job.cancel.raised()) session.SummarizeSend(reports, saved);
    }
    session.ReportSave(saved, WrittenFieldNames(reports, file), exchanges);
    if (!messagesOk || saved != SavedSettings::Saved) return;
    if (outcome.status == ExitStatus::Done) {
        const std::string done = operation == std::string("undo") ? "undone" : "applied";
        outcome.result = done;
        outcome.text = done + ": sent and saved\n";
    }
    if (job.verify) Verify(session, steps);
}

}  // namespace zqv::cli
