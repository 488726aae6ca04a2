#include "cli/PortJob.h"

#include <QJsonArray>

#include <algorithm>

#include <set>
#include <vector>

#include "cli/CliWindow.h"
#include "cli/FieldResults.h"
#include "cli/FileFit.h"
#include "cli/ShellCause.h"
#include "cli/WatchedLine.h"
#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"
#include "setup/FlowmeterLine.h"
#include "setup/FormMessages.h"
#include "setup/SetupForm.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {
namespace {

constexpr std::string_view kStoppedAnswering = "the flowmeter stopped answering";

QString Q(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The form, its window and its line for one port, and the steps of a command on it.
class Session {
public:
    explicit Session(const PortJob& job)
        : m_job(job),
          m_window(job.portNumber),
          m_line(job.cancel),
          m_watched(m_line, job.exchanged),
          m_form(m_window, m_watched)
    {
    }

    PortOutcome Run()
    {
        switch (m_job.command) {
        case Command::Read: Read(); break;
        case Command::Identify: Identify(); break;
        case Command::Diff: Diff(); break;
        case Command::Apply: Apply(); break;
        case Command::Default: Default(); break;
        case Command::Ports: break;  // no flowmeter job
        }
        return std::move(m_outcome);
    }

private:
    void Step(int step, int steps, const char* what)
    {
        if (m_job.progress)
            m_job.progress("step " + std::to_string(step) + " of " + std::to_string(steps) + ": " +
                           what);
    }

    // Messages the operation showed, and a cancel, which outweighs them all.
    bool Succeeded()
    {
        bool ok = ReportMessages();
        if (m_job.cancel.raised()) {
            if (ok) m_outcome.errors += "Cancelled.\n";
            Fail(ExitStatus::Cancelled, "cancelled");
            ok = false;
        }
        return ok;
    }

    // The not-found message means no flowmeter; any other stopped the operation before it
    // sent anything. What became of the saved settings is not told by a message here: the
    // operation's own value says it (ReportSave).
    bool ReportMessages()
    {
        bool ok = true;
        for (const CliWindow::Message& message : m_window.TakeMessages()) {
            if (message.text == text::kCancelledNothingSaved ||
                message.text == text::kSaveNotConfirmed)
                continue;
            const bool notFound = message.text == text::kFlowmeterNotFound;
            m_outcome.notFound = m_outcome.notFound || notFound;
            // The message's first sentence, without the window's advice after it.
            m_outcome.errors +=
                notFound ? m_job.portLabel + ": " + message.text.substr(0, message.text.find('\n'))
                         : OneLine(message.text);
            m_outcome.errors += "\n";
            // What went wrong, on a line of its own as the window shows it under the text.
            if (!message.detail.empty())
                m_outcome.errors +=
                    "  " + OneLine(ShellCause(message.detail, m_job.portNumber, m_job.portLabel)) +
                    "\n";
            Fail(notFound ? ExitStatus::NoFlowmeter : ExitStatus::Usage,
                 notFound ? "no flowmeter" : "not sent");
            ok = false;
        }
        return ok;
    }

    // A Send's or a Restore's saved settings: exit 0 needs a confirmed save. `sent` names
    // what went out before the save; `exchanges` tell whether the save itself was refused.
    void ReportSave(SavedSettings saved, const std::string& sent,
                    const std::vector<Exchange>& exchanges)
    {
        switch (saved) {
        case SavedSettings::Saved: break;
        case SavedSettings::NotChanged:
            if (m_job.cancel.raised()) {
                m_outcome.errors += OneLine(text::kCancelledNothingSaved) + "\n";
                Fail(ExitStatus::Cancelled, "cancelled");
            } else if (m_watched.stoppedAnswering()) {
                Fail(ExitStatus::NoFlowmeter, "stopped answering");
            } else {
                Fail(ExitStatus::Usage, "not sent");  // a message has said why
            }
            break;
        case SavedSettings::NotConfirmed: {
            // Only an error line says the save did not take effect; silence or a garbled
            // answer leaves it open.
            const auto save = std::find_if(exchanges.begin(), exchanges.end(),
                                           [](auto& e) { return e.command == command::kSave; });
            m_outcome.errors +=
                "sent: " + sent +
                (save != exchanges.end() && save->reply == Reply::Refused
                     ? "; the flowmeter refused the save (it answered " +
                           ShownErrorLine(save->errorLine) +
                           "), so its saved settings are unchanged\n"
                     : "; the save was not confirmed, so the flowmeter's saved settings may be "
                       "unchanged\n");
            Fail(ExitStatus::NotConfirmed, "save not confirmed");
            break;
        }
        }
    }

    static std::string OneLine(std::string_view text)
    {
        std::string line(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        return line;
    }

    void Fail(ExitStatus status, std::string result)
    {
        if (Worst(status, m_outcome.status) == status) {
            m_outcome.status = status;
            m_outcome.result = std::move(result);
        }
    }

    // The window's Read; the record of what it found.
    // A read that missed a field the flowmeter should have answered still gives what it
    // read, and says which fields are missing; it returns false then.
    enum class ReadEnd { Nothing, Partial, Complete };
    ReadEnd ReadFlowmeter(SettingsRecord& record, const QString& jsonKey = "fields")
    {
        m_form.ReadSettings();
        const std::vector<Exchange> exchanges = m_watched.TakeExchanges();
        if (!Succeeded()) return ReadEnd::Nothing;
        if (!m_watched.stoppedAnswering() && !m_form.lastRead()) return ReadEnd::Nothing;
        record = ReadRecord();
        return ReportRead(exchanges, record, jsonKey) ? ReadEnd::Complete : ReadEnd::Partial;
    }

    // What the last read found: all of it, or what the form holds of a read that ended early
    // because the flowmeter stopped answering.
    SettingsRecord ReadRecord() const
    {
        if (!m_watched.stoppedAnswering() && m_form.lastRead())
            return RecordFromForm(m_form.lastRead()->texts, UtcTime(m_form.lastRead()->at));
        return RecordFromForm(m_form, UtcTime(std::chrono::system_clock::now()));
    }

    // The read's fields' results, as Report tells them; the flowmeter's serial number goes
    // into the outcome.
    bool ReportRead(const std::vector<Exchange>& exchanges, const SettingsRecord& record,
                    const QString& jsonKey = "fields")
    {
        if (std::string serial = record.Identity("serial_number"); !serial.empty())
            m_outcome.serialNumber = std::move(serial);
        const bool hasScrollModes = HasScrollModes(record.Identity("model_number"));
        return Report(ReadResults(exchanges, hasScrollModes, kStoppedAnswering), jsonKey);
    }

    // The fields' results into the JSON, and every one that is not as asked onto standard
    // error with its status; true when all are.
    bool Report(const FieldReports& reports, const QString& jsonKey = "fields")
    {
        if (m_watched.stoppedAnswering() && !m_stopTold) {
            m_outcome.errors += std::string(kStoppedAnswering) + "\n";
            m_stopTold = true;
        }
        bool allDone = true;
        QJsonObject fields = m_outcome.json.value(jsonKey).toObject();
        for (const FieldReport& report : reports) {
            QJsonObject item{{"result", Q(std::string(ResultName(report.result)))}};
            if (!report.reason.empty()) item.insert("reason", Q(report.reason));
            fields.insert(Q(report.key), item);
            if (report.result == FieldResult::Read || report.result == FieldResult::Sent) continue;
            allDone = false;
            m_notAsAsked.insert(report.key);
            // A cancel is told once, for the whole operation.
            if (report.result == FieldResult::NotSent && m_job.cancel.raised()) {
                Fail(ExitStatus::Cancelled, "cancelled");
                continue;
            }
            m_outcome.errors += std::string(ResultName(report.result)) + ": " + report.key +
                                (report.reason.empty() ? "" : ": " + report.reason) + "\n";
            if (report.result == FieldResult::Refused)
                Fail(ExitStatus::Refused, "refused fields");
            else
                Fail(ExitStatus::NoFlowmeter, "no answer");
        }
        m_outcome.json.insert(jsonKey, fields);
        return allDone;
    }

    void Read()
    {
        Step(1, 1, "read");
        SettingsRecord record;
        const ReadEnd end = ReadFlowmeter(record);
        if (end == ReadEnd::Nothing) return;
        m_outcome.text = WriteSettingsFile(record);
        if (end == ReadEnd::Complete) m_outcome.result = "read";
    }

    void Identify()
    {
        Step(1, 1, "read");
        SettingsRecord record;
        const ReadEnd end = ReadFlowmeter(record);
        if (end == ReadEnd::Nothing) return;
        m_outcome.text = "Serial number: " + record.Identity("serial_number") +
                         "\nModel number: " + record.Identity("model_number") +
                         "\nCalibration date: " + record.Identity("calibration_date") + "\n";
        for (const IdentityField& field : IdentityFields())
            m_outcome.json.insert(Q(std::string(field.key)),
                                  Q(record.Identity(std::string(field.key))));
        if (end == ReadEnd::Complete) m_outcome.result = "identified";
    }

    // Differences between the flowmeter and the file, as text and JSON; true when equal.
    bool Compare(const SettingsRecord& flowmeter)
    {
        std::vector<FieldDifference> differences = DifferencesFromFile(flowmeter, m_job.file);
        // A field that was not read or not taken is no difference: its result names it.
        std::erase_if(differences,
                      [&](const FieldDifference& d) { return m_notAsAsked.contains(d.key); });
        QJsonArray list;
        for (const FieldDifference& d : differences) {
            const auto shown = [](const std::string& v) {
                return v.empty() ? std::string("(none)") : "\"" + v + "\"";
            };
            m_outcome.text +=
                d.key + ": flowmeter " + shown(d.flowmeter) + ", file " + shown(d.file) + "\n";
            QJsonObject item{{"key", Q(d.key)}, {"file", Q(d.file)}};
            item.insert("flowmeter",
                        d.flowmeter.empty() ? QJsonValue() : QJsonValue(Q(d.flowmeter)));
            list.append(item);
        }
        m_outcome.json.insert("equal", differences.empty());
        m_outcome.json.insert("differences", list);
        return differences.empty();
    }

    void Diff()
    {
        Step(1, 1, "read");
        SettingsRecord record;
        const ReadEnd end = ReadFlowmeter(record);
        if (end == ReadEnd::Nothing) return;
        if (Compare(record)) {
            if (end == ReadEnd::Complete) m_outcome.result = "equal";
        } else {
            Fail(ExitStatus::Different, "different");
        }
    }

    void Apply()
    {
        const int steps = m_job.verify ? 3 : 2;
        Step(1, steps, "read");
        SettingsRecord found;
        if (ReadFlowmeter(found) != ReadEnd::Complete) return;  // nothing is sent then
        const ReadFindings& read = *m_form.lastRead();
        if (const std::string mismatch =
                FileMismatch(m_job.file, found, read.hasScrollModes, read.offersCm3Units);
            !mismatch.empty()) {
            m_outcome.errors += m_job.fileName + ": " + mismatch + "; nothing was sent\n";
            Fail(ExitStatus::Usage, "file does not fit");
            return;
        }

        if (m_job.ask && !m_job.ask(ChangeList(found))) {
            m_outcome.errors += "Cancelled; nothing was sent.\n";
            Fail(ExitStatus::Cancelled, "declined");
            return;
        }
        if (m_job.dryRun) {
            if (Compare(found)) {
                m_outcome.result = "nothing to change";
            } else {
                Fail(ExitStatus::Different, "would change");
            }
            return;
        }

        // The file's settings go into the form as the user would type and pick them; Send
        // then runs as the button does.
        m_form.TakeForm();
        PutSettingsIntoForm(m_job.file, m_form);
        m_form.ShowForm();
        m_form.TakeForm();
        Step(2, steps, "send");
        const SavedSettings saved = m_form.SendSettings();
        const std::vector<Exchange> exchanges = m_watched.TakeExchanges();
        const bool messagesOk = ReportMessages();
        if (messagesOk)
            Report(SendResults(exchanges, m_job.file, read.hasScrollModes,
                               m_job.cancel.raised() ? "cancelled" : kStoppedAnswering));
        ReportSave(saved, FileFieldNames(), exchanges);
        if (!messagesOk || saved != SavedSettings::Saved) return;
        if (m_outcome.status == ExitStatus::Done) {
            m_outcome.result = "applied";
            m_outcome.text = "applied: sent and saved\n";
        }

        if (!m_job.verify) return;
        Step(3, steps, "verify");
        SettingsRecord back;
        const PortOutcome beforeVerify = m_outcome;
        const ReadEnd end = ReadFlowmeter(back, "verify_fields");
        if (end == ReadEnd::Nothing && m_job.cancel.raised()) {
            // The save was confirmed before the cancel: only the check was not made, and
            // "cancelled" would say the saved settings are unchanged.
            m_outcome = beforeVerify;
            m_outcome.errors +=
                "the save was confirmed; the read back was cancelled, so the "
                "settings were not verified\n";
            Fail(ExitStatus::VerifyFailed, "saved, not verified");
            return;
        }
        if (end == ReadEnd::Nothing) return;
        if (Compare(back)) {
            m_outcome.text += m_notAsAsked.empty()
                                  ? "verified: the flowmeter holds the file's settings\n"
                                  : "verified: the flowmeter holds the file's settings that it "
                                    "took\n";
            if (m_outcome.status == ExitStatus::Done) m_outcome.result = "applied, verified";
        } else {
            Fail(ExitStatus::VerifyFailed, "verify failed");
        }
    }

    // The flowmeter, and what the file would change on it, as a list before the question.
    std::string ChangeList(const SettingsRecord& found) const
    {
        const auto identity = [&](const char* key) {
            const std::string value = found.Identity(key);
            return value.empty() ? std::string("?") : value;
        };
        std::string list = m_job.portLabel + ": flowmeter " + identity("serial_number") +
                           ", model " + identity("model_number") + "\n";
        const std::vector<FieldDifference> changes = DifferencesFromFile(found, m_job.file);
        if (changes.empty()) list += "  nothing changes; the settings are sent and saved again\n";
        for (const FieldDifference& change : changes)
            list += "  " + change.key + ": " +
                    (change.flowmeter.empty() ? "(none)" : change.flowmeter) + " -> " +
                    change.file + "\n";
        return list;
    }

    // The file's fields, in the order of a settings file.
    std::string FileFieldNames() const
    {
        std::string names;
        for (const SettingField& field : SettingFields()) {
            if (!m_job.file.settings.contains(std::string(field.key))) continue;
            names += (names.empty() ? "" : ", ") + std::string(field.key);
        }
        return names;
    }

    void Default()
    {
        Step(1, 1, "restore defaults and read");
        const SavedSettings saved = m_form.RestoreDefaults();
        const std::vector<Exchange> exchanges = m_watched.TakeExchanges();
        const bool messagesOk = ReportMessages();
        ReportSave(saved, "the factory settings", exchanges);
        if (!messagesOk || saved != SavedSettings::Saved) return;
        if (!Succeeded()) return;  // a cancel of the read back
        const SettingsRecord record = ReadRecord();
        ReportRead(exchanges, record);
        m_outcome.text = WriteSettingsFile(record);
        if (m_outcome.status == ExitStatus::Done) m_outcome.result = "defaults restored";
    }

    using ReadFindings = SetupForm::ReadFindings;

    const PortJob& m_job;
    CliWindow m_window;
    PortLine m_line;
    WatchedLine m_watched;
    SetupForm m_form;
    PortOutcome m_outcome;
    // The fields not read, or not taken, as asked: a comparison leaves them out, as their
    // own results already say what became of them.
    std::set<std::string> m_notAsAsked;
    bool m_stopTold = false;
};

}  // namespace

PortOutcome RunPortJob(const PortJob& job)
{
    return Session(job).Run();
}

}  // namespace zqv::cli
