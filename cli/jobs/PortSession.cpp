/*
 * Runs the form's operations on one port and turns what comes back into a PortOutcome: JSON, text,
 * error lines, a status and a short result. An operation leaves messages in the window and
 * exchanges in the watched line; ReportMessages takes the former, and the latter are judged field
 * by field, for the sample rate and for the save. Report notes the fields that did not come as
 * asked and Compare leaves those out, so a read has to be reported before it is compared. FileFits
 * likewise needs a read behind it. The status changes in Fail alone, which keeps the most serious
 * one.
 */
#include "cli/jobs/PortSession.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "settingsfile/FileFit.h"
#include "cli/output/ShellCause.h"
#include "protocol/Queries.h"
#include "serial/CommPort.h"
#include "protocol/SettingCommands.h"
#include "setup/FormMessages.h"
#include "settingsfile/CalibrationDate.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {

// Latin-1 maps each byte to the character of the same number, so bytes that are not valid UTF-8
// survive; a UTF-8 letter of two bytes comes out as two characters.
QString Q(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The members are built in the order the class declares them, and each line wraps the one before
// it, with the form on the outermost, m_recording; the declarations must keep that order. m_job is
// a reference, so the job must outlive the session. The file is a copy, which UseFile can replace
// without touching the job.
PortSession::PortSession(const PortJob& job)
    : m_job(job),
      m_window(JobPortLine::StoredFor(job.portNumber)),
      m_line(job.cancel),
      m_jobLine(m_line, job.portNumber),
      m_watched(m_jobLine, job.exchanged),
      m_recording(m_watched),
      m_form(m_window, m_recording),
      m_file(job.file),
      m_fileName(job.fileName)
{
}

void PortSession::Step(int step, int steps, const char* what)
{
    // Calling an empty std::function would throw.
    if (m_job.progress)
        m_job.progress("step " + std::to_string(step) + " of " + std::to_string(steps) + ": " +
                       what);
}

// The messages are taken even when the job was cancelled, so they cannot turn up among those of
// the next operation.
bool PortSession::Succeeded()
{
    bool ok = ReportMessages();
    if (m_job.cancel.raised()) {
        // A message already told is enough; the bare line is for a cancel that left none.
        if (ok) m_outcome.errors += "Cancelled.\n";
        Fail(ExitStatus::Cancelled, "cancelled");
        ok = false;
    }
    return ok;
}

// True means no message stopped the operation, not that the settings were saved: the two texts
// about the save are passed over and leave it true, so after a Send or a Restore the caller still
// needs ReportSave.
bool PortSession::ReportMessages()
{
    bool ok = true;
    for (const CliWindow::Message& message : m_window.TakeMessages()) {
        if (message.text == text::kCancelledNothingSaved || message.text == text::kSaveNotConfirmed)
            continue;
        const bool notFound = message.text == text::kFlowmeterNotFound;
        // Once set it stays set, and only the first operation can set it.
        m_outcome.notFound = m_outcome.notFound || (notFound && !m_firstOperationTold);
        // The message's first sentence, without the window's advice after it.
        m_outcome.errors +=
            notFound ? m_job.portLabel + ": " + message.text.substr(0, message.text.find('\n'))
                     : OneLine(message.text);
        m_outcome.errors += "\n";
        // What went wrong, on a line of its own as the window shows it under the text.
        if (!message.detail.empty())
            m_outcome.errors +=
                "  " +
                OneLine(ShellCause(message.detail, JobPortLine::StoredFor(m_job.portNumber),
                                   m_job.portLabel)) +
                "\n";
        if (notFound && m_watched.outOfOpenFiles())
            Fail(ExitStatus::NoResources, "out of open files");  // the cause line says so
        else
            Fail(notFound ? ExitStatus::NoFlowmeter : ExitStatus::Usage,
                 notFound ? "no flowmeter" : "not sent");
        ok = false;
    }
    // Set after the loop, so that all messages of the first operation are still judged as the
    // first's.
    m_firstOperationTold = true;
    return ok;
}

// Gives the silence as the reason whenever the line was not lost, even if it has not ended at all;
// it means something only for exchanges that an ended line kept back.
std::string_view PortSession::EndedReason() const
{
    return m_watched.lineLost() ? kLineLost : kStoppedAnswering;
}

// Call it after ReadFlowmeter: whether the flowmeter has scroll modes and offers cm3 units comes
// from the form's last read, not from `found`.
bool PortSession::FileFits(const SettingsRecord& found)
{
    const auto& read = m_form.lastRead();
    if (!read) return true;  // a read cut short: its fields' results tell it
    const std::string mismatch =
        FileMismatch(m_file, found, read->hasScrollModes, read->offersCm3Units);
    if (mismatch.empty()) return true;
    m_outcome.errors += m_fileName + ": " + mismatch + "; nothing was sent\n";
    Fail(ExitStatus::Usage, "file does not fit");
    return false;
}

bool PortSession::StillTheFlowmeterRead(const SettingsRecord& found)
{
    // The form's port, opened as an operation opens it, for two queries and no setting.
    CommPort& port = m_form.m_port;
    const auto baud = static_cast<std::uint32_t>(m_form.m_baudRate);
    std::string serialNumber;
    std::string modelNumber;
    // Stays NoAnswer when the port does not open, so that case ends in the same branch as a silent
    // flowmeter.
    QueryResult asked = QueryResult::NoAnswer;
    const bool opened = m_watched.Open(port, m_job.portNumber, baud) == Opening::Open;
    if (opened) {
        asked = m_watched.Query(port, query::kSerialNumber, serialNumber);
        // The model is asked only after the serial number came, so `asked` keeps the first
        // failure.
        if (asked == QueryResult::Answered)
            asked = m_watched.Query(port, query::kModelNumber, modelNumber);
    }
    // Closed and ended on every path, also after a failed open, before any result is judged.
    m_watched.Close(port);
    m_watched.EndOperation();
    m_watched.TakeExchanges();  // no field's result: they only asked who is there
    if (asked == QueryResult::Cancelled) {
        m_outcome.errors += "Cancelled; nothing was sent.\n";
        Fail(ExitStatus::Cancelled, "cancelled");
        return false;
    }
    if (asked != QueryResult::Answered) {
        m_outcome.errors +=
            m_job.portLabel + ": " +
            (opened ? "the flowmeter no longer answers" : "the port did not open again") +
            " to say who it is; nothing was sent\n";
        Fail(ExitStatus::NoFlowmeter, "no flowmeter");
        return false;
    }
    const std::string serialRead = found.Identity("serial_number");
    const std::string modelRead = found.Identity("model_number");
    // Both must match exactly. With the same serial number but another model, the message below
    // names the model too, as the serial number alone would not show what changed.
    if (serialNumber == serialRead && modelNumber == modelRead) return true;
    m_outcome.errors += m_job.portLabel + ": the flowmeter on the port is now SN " + serialNumber +
                        (serialNumber == serialRead ? ", model " + modelNumber : "") +
                        ", not the one read; nothing was sent\n";
    Fail(ExitStatus::Usage, "another flowmeter");
    return false;
}

// For example, 2 ms answered and then SSR0250 refused gives false, a rate of 250 ms in the message
// and the status Refused. With 2 ms itself refused there is nothing to put back, and the result is
// true.
bool PortSession::CheckRatePutBack(const std::vector<Exchange>& exchanges)
{
    const auto isRate = [](const Exchange& e) { return e.command.starts_with("SSR"); };
    // The operation's 2 ms, when it may have taken effect, and the rate commands after it: one
    // acknowledged is a rate put back (2 ms too, for a flowmeter found at 2 ms).
    const auto fast = std::find_if(exchanges.begin(), exchanges.end(), [](const Exchange& e) {
        // No answer counts as well: the command may have arrived and only its reply been lost.
        return e.command == command::kSampleRate2ms &&
               (e.reply == Reply::Answered || e.reply == Reply::NoAnswer);
    });
    if (fast == exchanges.end()) return true;
    // Starts past the 2 ms command, which would otherwise pass for its own putting back.
    const auto after = std::next(fast);
    if (std::any_of(after, exchanges.end(),
                    [&](const Exchange& e) { return isRate(e) && e.reply == Reply::Answered; }))
        return true;
    const bool refused = std::any_of(after, exchanges.end(), [&](const Exchange& e) {
        return isRate(e) && e.reply == Reply::Refused;
    });
    // "SSR0250\r" puts back 250 ms.
    const auto putBack = std::find_if(after, exchanges.end(), isRate);
    // The three characters skipped are "SSR", which isRate has made sure of. atoi reads decimal in
    // spite of the leading zero and stops at the carriage return.
    const std::string rate = putBack == exchanges.end()
                                 ? std::string()
                                 : std::to_string(std::atoi(putBack->command.c_str() + 3));
    m_outcome.errors += m_job.portLabel +
                        ": the sample rate was not put back, so the flowmeter may be left at 2 ms" +
                        (rate.empty() ? std::string() : " (its rate was " + rate + " ms)") + "\n";
    // A line that ended has its own status and result; this is only what it left behind.
    if (!m_watched.ended())
        Fail(refused ? ExitStatus::Refused : ExitStatus::NoFlowmeter, "rate left at 2 ms");
    return false;
}

// Groups the file's keys by result, for one line that starts with the acknowledged ones. It says
// nothing when all were acknowledged, whatever `saved` is, as ReportSave tells that part.
void PortSession::SummarizeSend(const FieldReports& reports, SavedSettings saved)
{
    std::map<FieldResult, std::string> names;
    for (const FieldReport& report : reports) {
        // Reports on keys that the file does not set are left out of the line.
        if (!m_file.settings.contains(report.key)) continue;
        std::string& list = names[report.result];
        list += (list.empty() ? "" : ", ") + report.key;
    }
    // With no key of the file reported the map is empty, and the line says that nothing was
    // acknowledged.
    if (names.size() == 1 && names.contains(FieldResult::Sent)) return;  // all of it took
    std::string line = m_job.portLabel + ": ";
    if (names.contains(FieldResult::Sent)) {
        line += saved == SavedSettings::Saved          ? "acknowledged and saved: "
                : saved == SavedSettings::NotConfirmed ? "acknowledged, save not confirmed: "
                                                       : "acknowledged, not saved: ";
        line += names[FieldResult::Sent];
    } else {
        line += "nothing acknowledged";
    }
    // A fixed order, whatever order the reports came in.
    for (const FieldResult result :
         {FieldResult::Refused, FieldResult::NoAnswer, FieldResult::NotSent}) {
        if (names.contains(result))
            line += "; " + std::string(ResultName(result)) + ": " + names[result];
    }
    m_outcome.errors += line + "\n";
}

// A confirmed save adds nothing, so the status stays as earlier steps left it.
void PortSession::ReportSave(SavedSettings saved, const std::string& sent,
                             const std::vector<Exchange>& exchanges)
{
    switch (saved) {
    case SavedSettings::Saved: break;
    case SavedSettings::NotChanged:
        // The causes are tried in this order and the first that holds is the one told; a cancel
        // comes before a line that ended.
        if (m_job.cancel.raised()) {
            m_outcome.errors += OneLine(text::kCancelledNothingSaved) + "\n";
            Fail(ExitStatus::Cancelled, "cancelled");
        } else if (m_watched.lineLost()) {
            Fail(ExitStatus::NoFlowmeter, "line lost");
        } else if (m_watched.stoppedAnswering()) {
            Fail(ExitStatus::NoFlowmeter, "stopped answering");
        } else if (m_form.lastReport().saveWithheld) {
            // Everything went out, but SAVE would have kept a 2 ms rate that may be left from
            // an earlier operation: the saved settings are unchanged, and the user must say so.
            m_outcome.errors += m_job.portLabel + ": sent: " + (sent.empty() ? "nothing" : sent) +
                                "; not saved, as the flowmeter's sample rate was 2 ms, which an "
                                "earlier operation may have left (give sample_rate in the file "
                                "to save a rate), so its saved settings are unchanged\n";
            Fail(ExitStatus::NotConfirmed, "not saved");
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
            m_job.portLabel + ": sent: " + (sent.empty() ? "nothing" : sent) +
            (save != exchanges.end() && save->reply == Reply::Refused
                 ? "; the flowmeter refused the save (it answered " +
                       ShownErrorLine(save->errorLine) + "), so its saved settings are unchanged\n"
                 : "; the save was not confirmed, so the flowmeter's saved settings may be "
                   "unchanged\n");
        // Both wordings end here: a refused save also counts as NotConfirmed, not as Refused.
        Fail(ExitStatus::NotConfirmed, "save not confirmed");
        break;
    }
    }
}

std::string PortSession::OneLine(std::string_view text)
{
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

// An equal status takes the new result too, so of two failures of one rank the later names the
// outcome. CheckPort relies on knowing this: after "differs" it appends "calibration due" to the
// result, as a second Fail with Different would replace it. The error text is the caller's to add.
void PortSession::Fail(ExitStatus status, std::string result)
{
    if (Worst(status, m_outcome.status) == status) {
        m_outcome.status = status;
        m_outcome.result = std::move(result);
    }
}

// On Nothing the record is left as the caller passed it.
PortSession::ReadEnd PortSession::ReadFlowmeter(SettingsRecord& record, const QString& jsonKey)
{
    m_form.ReadSettings();
    const std::vector<Exchange> exchanges = m_watched.TakeExchanges();
    if (!Succeeded()) return ReadEnd::Nothing;
    // A line that ended goes on from here without a last read, because the form may hold the
    // fields that came before the end.
    if (!m_watched.ended() && !m_form.lastRead()) return ReadEnd::Nothing;
    record = ReadRecord();
    const bool complete = ReportRead(exchanges, record, jsonKey);
    // The rate check stands first so that it also runs after an incomplete read; behind `complete`
    // it would be skipped just then.
    return CheckRatePutBack(exchanges) && complete ? ReadEnd::Complete : ReadEnd::Partial;
}

void PortSession::NoteIdentity(const SettingsRecord& record)
{
    // A later read without a serial number keeps the one already noted, while the model number
    // below is overwritten even with an empty one.
    if (std::string serial = record.Identity("serial_number"); !serial.empty())
        m_outcome.serialNumber = std::move(serial);
    m_outcome.modelNumber = record.Identity("model_number");
    if (const auto day = CalibrationDate(record.Identity("calibration_date"), m_job.dateOrder))
        m_outcome.calibratedOn = std::chrono::sys_days(*day);
}

// Takes the texts from the form itself, stamped with the present time, and does not set the
// outcome's `answered`, which ReportRead does.
PortSession::ReadEnd PortSession::ReadIdentity(SettingsRecord& record)
{
    m_form.ReadIdentity();
    const std::vector<Exchange> exchanges = m_watched.TakeExchanges();
    if (!Succeeded()) return ReadEnd::Nothing;
    record = RecordFromForm(m_form, UtcTime(std::chrono::system_clock::now()));
    NoteIdentity(record);
    return Report(IdentityResults(exchanges, EndedReason())) ? ReadEnd::Complete : ReadEnd::Partial;
}

// After a line that ended, the form's own texts are used even where a last read exists, and the
// time is now instead of that read's.
SettingsRecord PortSession::ReadRecord() const
{
    if (!m_watched.ended() && m_form.lastRead())
        return RecordFromForm(m_form.lastRead()->texts, UtcTime(m_form.lastRead()->at));
    return RecordFromForm(m_form, UtcTime(std::chrono::system_clock::now()));
}

bool PortSession::ReportRead(const std::vector<Exchange>& exchanges, const SettingsRecord& record,
                             const QString& jsonKey)
{
    NoteIdentity(record);
    const bool hasScrollModes = HasScrollModes(record.Identity("model_number"));
    const FieldReports reports = ReadResults(exchanges, hasScrollModes, EndedReason());
    // A flowmeter that answers the probe and nothing after it cannot be read: not reachable.
    m_outcome.answered = std::any_of(reports.begin(), reports.end(), [](const FieldReport& r) {
        // One field read is enough. Each report sets the flag anew, so the last read decides it.
        return r.result == FieldResult::Read;
    });
    return Report(reports, jsonKey);
}

// Can be called more than once for a key: the results are merged into the object already there,
// and a field reported again takes its newer result.
bool PortSession::Report(const FieldReports& reports, const QString& jsonKey)
{
    if (m_watched.ended() && !m_stopTold) {
        m_outcome.errors += m_job.portLabel + ": " +
                            (m_watched.lineLost() ? "the line to the flowmeter was lost"
                                                  : std::string(kStoppedAnswering)) +
                            "\n";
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
        // Noted before the cancel is looked at, so a field that a cancel kept back is left out of
        // comparisons too. Entries stay for the whole session.
        m_notAsAsked.insert(report.key);
        // A cancel is told once, for the whole operation.
        if (report.result == FieldResult::NotSent && m_job.cancel.raised()) {
            Fail(ExitStatus::Cancelled, "cancelled");
            continue;
        }
        m_outcome.errors += std::string(ResultName(report.result)) + ": " + report.key +
                            (report.reason.empty() ? "" : ": " + report.reason) + "\n";
        // A field not sent without a cancel counts as no answer does, since the flowmeter could
        // not be reached for it.
        if (report.result == FieldResult::Refused)
            Fail(ExitStatus::Refused, "refused fields");
        else
            Fail(ExitStatus::NoFlowmeter, m_watched.lineLost() ? "line lost" : "no answer");
    }
    // toObject gave a copy, so the merged fields have to be put back.
    m_outcome.json.insert(jsonKey, fields);
    return allDone;
}

// True means equal in the fields compared, and "equal" in the JSON says no more than that. After a
// Partial read the caller has to weigh the ReadEnd as well, as DiffPort does before it calls the
// result equal.
bool PortSession::Compare(const SettingsRecord& flowmeter)
{
    std::vector<FieldDifference> differences = DifferencesFromFile(flowmeter, m_file);
    // A field that was not read or not taken is no difference: its result names it.
    std::erase_if(differences,
                  [&](const FieldDifference& d) { return LeftOutOfComparison(d.key); });
    QJsonArray list;
    for (const FieldDifference& d : differences) {
        const auto shown = [](const std::string& v) {
            // Only a missing value goes without quotes, so it cannot be taken for a value spelled
            // the same way.
            return v.empty() ? std::string("(none)") : "\"" + v + "\"";
        };
        m_outcome.text += d.key + ": flowmeter " + shown(d.flowmeter) + ", " + m_fileSide + " " +
                          shown(d.file) + "\n";
        QJsonObject item{{"key", Q(d.key)}, {"file", Q(d.file)}};
        // A value the flowmeter lacks becomes a JSON null, while an empty one in the file stays an
        // empty string.
        item.insert("flowmeter", d.flowmeter.empty() ? QJsonValue() : QJsonValue(Q(d.flowmeter)));
        list.append(item);
    }
    m_outcome.json.insert("equal", differences.empty());
    m_outcome.json.insert("differences", list);
    return differences.empty();
}

}  // namespace zqv::cli
