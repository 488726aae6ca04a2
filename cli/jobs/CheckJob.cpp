#include <QJsonArray>

#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "settingsfile/CalibrationDate.h"

namespace zqv::cli {
namespace {

// A value as a KEY FILE -> METER line shows it: bare when it is one word, quoted when it has
// spaces ("Flow - Temperature"), "(none)" when there is none.
std::string Shown(const std::string& value)
{
    if (value.empty()) return "(none)";
    return value.find(' ') == std::string::npos ? value : "\"" + value + "\"";
}

// The calibration date as read, on a line of the port's own; with --calibration-older-than
// a line that says it is due, or that it is no date, and never due then.
void TellCalibration(PortSession& session, const SettingsRecord& record)
{
    const PortJob& job = session.job();
    PortOutcome& outcome = session.outcome();
    const std::string date = record.Identity("calibration_date");
    outcome.text += "  calibration date " + Shown(date) + "\n";
    outcome.json.insert("calibration_date", Q(date));
    if (job.calibrationOlderThan < 0) return;
    const auto day = CalibrationDate(date, job.dateOrder);
    if (!day) {
        outcome.text +=
            job.portLabel + ": calibration date " + Shown(date) + ": " + kNotADate + "\n";
        outcome.json.insert("calibration_due", QJsonValue());
        return;
    }
    const std::chrono::year_month_day now = job.today;
    const bool due = CalibrationOlderThan(*day, now, job.calibrationOlderThan);
    outcome.json.insert("calibration_due", due);
    if (!due) return;
    const auto days = (std::chrono::sys_days(now) - std::chrono::sys_days(*day)).count();
    outcome.text += job.portLabel + ": calibration due: calibrated " + IsoDate(*day) + ", " +
                    std::to_string(days) + " days ago\n";
    if (outcome.status == ExitStatus::Different)
        outcome.result += ", calibration due";
    else
        session.Fail(ExitStatus::Different, "calibration due");
}

// The flowmeter against the approved file that holds its serial number. Only the read goes
// to the flowmeter: nothing of the file is ever sent.
void CompareWithApproved(PortSession& session, const SettingsRecord& record,
                         PortSession::ReadEnd end)
{
    PortOutcome& outcome = session.outcome();
    const std::string& label = session.job().portLabel;
    const std::string serial = record.Identity("serial_number");
    outcome.json.insert("serial_number", Q(serial));

    // Flowmeters with one serial number are told apart by their model number, or their port.
    std::string why = "no file: the flowmeter gave no serial number";
    const ApprovedFile* approved =
        serial.empty() ? nullptr
                       : FindApprovedFile(*session.job().approved, serial,
                                          record.Identity("model_number"), label, why);
    if (!approved) {
        outcome.text = label + ": " + why + "\n";
        outcome.json.insert("file", QJsonValue());
        outcome.matchesFile = false;
        session.Fail(ExitStatus::Different, "no file");
        return;
    }
    outcome.json.insert("file", QString::fromStdString(approved->path));

    std::vector<FieldDifference> differences = DifferencesFromFile(record, approved->record);
    // A field that was not read is no difference: its result names it.
    std::erase_if(differences,
                  [&](const FieldDifference& d) { return session.LeftOutOfComparison(d.key); });
    QJsonArray list;
    std::string lines;
    for (const FieldDifference& d : differences) {
        lines += "  " + d.key + " " + Shown(d.file) + " -> " + Shown(d.flowmeter) + "\n";
        QJsonObject item{{"key", Q(d.key)}, {"file", Q(d.file)}};
        item.insert("flowmeter", d.flowmeter.empty() ? QJsonValue() : QJsonValue(Q(d.flowmeter)));
        list.append(item);
    }
    const bool complete = end == PortSession::ReadEnd::Complete;
    outcome.json.insert("equal", differences.empty() && complete);
    outcome.matchesFile = differences.empty() && complete;
    outcome.differences = differences.size();
    outcome.json.insert("differences", list);
    if (!differences.empty()) {
        outcome.text = label + ": differs\n" + lines;
        session.Fail(ExitStatus::Different, "differs");
    } else if (complete) {
        outcome.text = label + ": same\n";
        outcome.result = "same";
    } else {
        outcome.text = label + ": same in the fields read\n";
    }
}

}  // namespace

void CheckPort(PortSession& session)
{
    session.Step(1, 1, "read");
    SettingsRecord record;
    const PortSession::ReadEnd end = session.ReadFlowmeter(record);
    if (end == PortSession::ReadEnd::Nothing) return;
    CompareWithApproved(session, record, end);
    TellCalibration(session, record);
}

}  // namespace zqv::cli
