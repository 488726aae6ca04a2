#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliWindow.h"
#include "cli/output/FieldResults.h"
#include "cli/ports/JobPortLine.h"
#include "cli/WatchedLine.h"
#include "cli/jobs/PortJob.h"
#include "history/HistoryRecord.h"
#include "history/RecordingLine.h"
#include "settingsfile/SettingsRecord.h"
#include "setup/FlowmeterLine.h"
#include "setup/SetupForm.h"

namespace zqv::cli {

inline constexpr std::string_view kStoppedAnswering = "the flowmeter stopped answering";
inline constexpr std::string_view kLineLost = "the line was lost";
// A confirmed save whose read back was cancelled: the settings were saved, and not checked.
inline constexpr std::string_view kSavedNotVerified =
    "the save was confirmed; the read back was cancelled, so the settings were not verified";

// Outside text into a JSON string, byte for byte.
QString Q(const std::string& text);

// The form, its window and its line for one port, and the steps every command on it shares:
// reading the flowmeter, telling the fields' results and the saved settings, and the outcome
// they add up to. Each subcommand's own steps are in a file of their own (PortWork.h).
class PortSession {
public:
    explicit PortSession(const PortJob& job);

    const PortJob& job() const { return m_job; }
    SetupForm& form() { return m_form; }
    WatchedLine& line() { return m_watched; }
    // The setting commands since the last Clear, for the history.
    RecordingLine& recording() { return m_recording; }
    // The change the job made, recorded once its outcome is known (ChangeRecord.h).
    std::optional<HistoryRecord>& change() { return m_change; }
    // The settings file the job sends and compares with: the job's, or one it chose itself.
    const SettingsRecord& file() const { return m_file; }
    const std::string& fileName() const { return m_fileName; }
    // `side` is what a comparison calls the settings: "file", or what they are instead
    // ("before the change" for undo's, which come from the history).
    void UseFile(SettingsRecord file, std::string name, std::string side = "file")
    {
        m_file = std::move(file);
        m_fileName = std::move(name);
        m_fileSide = std::move(side);
    }
    PortOutcome& outcome() { return m_outcome; }
    // The fields not read, or not taken, as asked: a comparison leaves them out, as their
    // own results already say what became of them.
    const std::set<std::string>& notAsAsked() const { return m_notAsAsked; }
    // Whether a comparison leaves the field out: it, or the field whose command carries it (a
    // scroll rate comes with its scroll mode, a percentage with its gas), was not as asked.
    bool LeftOutOfComparison(const std::string& key) const
    {
        return m_notAsAsked.contains(key) || m_notAsAsked.contains(std::string(CarrierKeyOf(key)));
    }

    void Step(int step, int steps, const char* what);

    // Why the exchanges after the line went silent or was lost were not sent.
    std::string_view EndedReason() const;

    // Whether the file's settings fit the flowmeter the read found; when not, says why
    // (nothing was sent) and fails with a usage status.
    bool FileFits(const SettingsRecord& found);

    // After a pause (the question before a send): whether the flowmeter on the port is still
    // the one the read found, asked again for its serial and model number. When not, or when
    // it does not answer, says so (nothing was sent) and fails.
    bool StillTheFlowmeterRead(const SettingsRecord& found);

    // A 2 ms sample rate set and no rate acknowledged after it: the flowmeter may be left
    // sampling every 2 ms, which is told with the rate it had; false then.
    bool CheckRatePutBack(const std::vector<Exchange>& exchanges);

    // After a send that did not take whole: one line with what was acknowledged, and
    // whether the save made it permanent, beside what was refused or not sent.
    void SummarizeSend(const FieldReports& reports, SavedSettings saved);

    // Messages the operation showed, and a cancel, which outweighs them all.
    bool Succeeded();

    // The not-found message means no flowmeter; any other stopped the operation before it
    // sent anything. What became of the saved settings is not told by a message here: the
    // operation's own value says it (ReportSave).
    bool ReportMessages();

    // A Send's or a Restore's saved settings: exit 0 needs a confirmed save. `sent` names
    // what went out before the save; `exchanges` tell whether the save itself was refused.
    void ReportSave(SavedSettings saved, const std::string& sent,
                    const std::vector<Exchange>& exchanges);

    // The outcome takes `status` and its result when it is the most serious so far.
    void Fail(ExitStatus status, std::string result);

    // The window's Read; the record of what it found.
    // A read that missed a field the flowmeter should have answered still gives what it
    // read, and says which fields are missing: Partial then.
    enum class ReadEnd { Nothing, Partial, Complete };
    ReadEnd ReadFlowmeter(SettingsRecord& record, const QString& jsonKey = "fields");

    // The identity alone (SetupForm::ReadIdentity), its fields' results under "fields".
    // Complete when all three came.
    ReadEnd ReadIdentity(SettingsRecord& record);

    // What the last read found: all of it, or what the form holds of a read that ended early
    // because the flowmeter stopped answering.
    SettingsRecord ReadRecord() const;

    // The read's fields' results, as Report tells them; the flowmeter's serial number goes
    // into the outcome.
    bool ReportRead(const std::vector<Exchange>& exchanges, const SettingsRecord& record,
                    const QString& jsonKey = "fields");

    // The fields' results into the JSON, and every one that is not as asked onto standard
    // error with its status; true when all are.
    bool Report(const FieldReports& reports, const QString& jsonKey = "fields");

    // Differences between the flowmeter and the file, as text and JSON; true when equal.
    bool Compare(const SettingsRecord& flowmeter);

    static std::string OneLine(std::string_view text);

private:
    // The flowmeter's identity into the outcome: its serial number when the record has one, its
    // model number, and the day of its calibration where its date reads as one.
    void NoteIdentity(const SettingsRecord& record);

    const PortJob& m_job;
    CliWindow m_window;
    PortLine m_line;
    JobPortLine m_jobLine;
    WatchedLine m_watched;
    RecordingLine m_recording;
    SetupForm m_form;
    PortOutcome m_outcome;
    std::set<std::string> m_notAsAsked;
    bool m_stopTold = false;
    // Set once the first operation's messages are in: a flowmeter not found after that was
    // found before, and is no port to leave out.
    bool m_firstOperationTold = false;
    std::optional<HistoryRecord> m_change;
    SettingsRecord m_file;
    std::string m_fileName;
    std::string m_fileSide = "file";
};

}  // namespace zqv::cli
