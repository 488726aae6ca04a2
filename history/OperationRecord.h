#pragma once

#include <string_view>
#include <vector>

#include "history/HistoryRecord.h"
#include "history/RecordingLine.h"
#include "setup/FormTexts.h"
#include "setup/SetupForm.h"

namespace zqv {

// Whether the commands wrote anything to the flowmeter beyond the 2 ms sample rate that a
// Read or a Send sets for a while and puts back: a cancel before the first setting command
// wrote nothing that lasts.
bool WroteSettings(const std::vector<WrittenCommand>& commands);

// Fills the record's "commands", "sent", "fields" and "saved" from an operation's commands
// and what it says of the saved settings. `asked` is the form a Send took: the values of each
// field whose command went out; empty for an operation that sends no settings of its own
// (restoring defaults). A save that was never written, the line being lost, changed nothing.
// `endedBecause`, when the operation ended early (the line lost, the flowmeter silent), is
// said of each field of the form that no command went out for: "not sent: REASON".
void DescribeCommands(HistoryRecord& record, const std::vector<WrittenCommand>& commands,
                      const FormTexts* asked, SavedSettings saved,
                      std::string_view endedBecause = {});

// The word of "saved" for what an operation said of the saved settings.
std::string_view SavedWord(SavedSettings saved);

// The settings of a form that a Read filled, in the settings files' keys.
Settings SettingsOfForm(const FormTexts& form);

}  // namespace zqv
