#pragma once

#include <string>

#include "setup/FormTexts.h"
#include "setup/SetupForm.h"

namespace zqv {
struct SettingsRecord;
}

namespace zqv::cli {

class PortSession;

// Keeps the record of a Send or Restore defaults that the job ran, when it wrote anything:
// what the job's read found before, and the form the Send took (none for a restore).
void NoteChange(PortSession& session, const char* operation, const SettingsRecord& found,
                const FormTexts* asked, SavedSettings saved);

// Appends the change noted, with the outcome the job came to. A history that cannot be
// written is said once on standard error; the exit status stays the job's.
void RecordChange(PortSession& session);

}  // namespace zqv::cli
