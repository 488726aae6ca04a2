/*
 * Turns one finished Send or Restore defaults into a history record, and carries its result
 * forward as the starting point of the next. Refresh comes first, so that WindowRecord can take
 * the known settings as "before"; Recorded then feeds the finished record through SettingsAfter
 * into the known state. The time of the last Read links these steps: it tells a new Read from one
 * already taken in.
 */
#include "history/WindowRecord.h"

#include "history/HistoryFile.h"
#include "history/OperationRecord.h"
#include "serial/PortAssignment.h"
#include "settingsfile/SettingsRecord.h"

namespace zqv {
namespace {

constexpr char kProgram[] = "ZQVsetup";

// The words the window's boxes give the outcome, so that the record reads as the user saw it.
std::string Outcome(SavedSettings saved, bool cancelled)
{
    std::string outcome(SavedWord(saved));
    if (cancelled) outcome += ", cancelled";
    return outcome;
}

// The flag is checked besides the result because a cancel can fall between two commands: each may
// then have ended normally, and only the sample rate put back shows it.
bool Cancelled(const std::vector<WrittenCommand>& commands)
{
    for (const WrittenCommand& command : commands)
        if (IsCancel(command.result) || command.afterCancel) return true;
    return false;
}

}  // namespace

void KnownFlowmeter::Refresh(const std::optional<SetupForm::ReadFindings>& lastRead)
{
    if (!lastRead) {
        *this = KnownFlowmeter();
        return;
    }
    // The same Read must not be taken in twice: Recorded leaves m_readAt alone, so filling from
    // the old texts again would undo the changes recorded since.
    if (m_readAt == lastRead->at) return;
    const SettingsRecord found = RecordFromForm(lastRead->texts, {});
    serialNumber = found.Identity("serial_number");
    modelNumber = found.Identity("model_number");
    calibrationDate = found.Identity("calibration_date");
    settings = found.settings;
    m_readAt = lastRead->at;
}

void KnownFlowmeter::Recorded(const HistoryRecord& record)
{
    serialNumber = record.serialNumber;
    modelNumber = record.modelNumber;
    calibrationDate = record.calibrationDate;
    settings = SettingsAfter(record);
}

std::optional<HistoryRecord> WindowRecord(const WindowOperation& operation)
{
    if (!WroteSettings(operation.commands)) return std::nullopt;
    const bool restoring = operation.activity == Activity::RestoringDefaults;
    HistoryRecord record = NewRecord(kProgram, restoring ? "default" : "send");
    record.port = PortName(operation.portNumber);
    record.device = operation.device;

    const KnownFlowmeter& known = operation.known;
    record.serialNumber = known.serialNumber;
    record.modelNumber = known.modelNumber;
    record.calibrationDate = known.calibrationDate;
    record.before = known.settings;
    // A Read after the restore found the flowmeter anew.
    KnownFlowmeter readBack = known;
    // Refreshing a copy leaves `known` as the state before; an unchanged time then means that no
    // Read followed the restore, and nothing is taken as read back.
    readBack.Refresh(operation.readAfter);
    if (restoring && readBack.readAt() != known.readAt())
        TakeReadBack(record, readBack.serialNumber, readBack.modelNumber, readBack.calibrationDate,
                     readBack.settings);

    DescribeCommands(record, operation.commands, restoring ? nullptr : operation.asked,
                     operation.saved);
    record.outcome = Outcome(operation.saved, Cancelled(operation.commands));
    return record;
}

std::optional<Settings> SettingsAfter(const HistoryRecord& record)
{
    if (record.after) return record.after;
    if (!record.before) return std::nullopt;
    Settings settings = *record.before;
    for (const ChangedField& change : ChangedFields(record)) settings[change.key] = change.to;
    return settings;
}

}  // namespace zqv
