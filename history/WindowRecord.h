#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRecord.h"
#include "history/RecordingLine.h"
#include "setup/SetupForm.h"
#include "setup/SetupWindow.h"

namespace zqv {

// What the window knows its flowmeter holds: what the last Read found, brought up to date by
// the changes recorded since, so that a second Send after one Read starts from the first
// Send's values and not from the Read's.
class KnownFlowmeter {
public:
    // As an operation begins: a Read newer than what is known replaces it.
    void Refresh(const std::optional<SetupForm::ReadFindings>& lastRead);
    // A change was recorded: the flowmeter now holds what it took.
    void Recorded(const HistoryRecord& record);
    // When the Read it comes from was made.
    std::optional<std::chrono::system_clock::time_point> readAt() const { return m_readAt; }

    std::string serialNumber;
    std::string modelNumber;
    std::string calibrationDate;
    std::optional<Settings> settings;  // empty: unknown

private:
    std::optional<std::chrono::system_clock::time_point> m_readAt;
};

// What the window knew of the flowmeter around one Send or Restore defaults.
struct WindowOperation {
    Activity activity = Activity::Sending;
    const FormTexts* asked = nullptr;  // the form the Send took
    SavedSettings saved = SavedSettings::NotChanged;
    std::vector<WrittenCommand> commands;
    KnownFlowmeter known;                              // as the operation began
    std::optional<SetupForm::ReadFindings> readAfter;  // the last Read as it ended
    int portNumber = 0;
    std::string device;
};

// The record of a Send or Restore defaults, or nothing when it wrote nothing lasting. A Send
// queries nothing, so it is of the flowmeter the window knows. Restore defaults reads back:
// its settings are what the flowmeter came to, and what the window knew counts as "before"
// only when the read back found the same serial and model number (TakeReadBack).
std::optional<HistoryRecord> WindowRecord(const WindowOperation& operation);

// What the flowmeter holds after the recorded change: what it read back, else the settings
// before with each change it acknowledged; empty when the settings before are unknown.
std::optional<Settings> SettingsAfter(const HistoryRecord& record);

}  // namespace zqv
