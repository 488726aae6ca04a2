#pragma once

#include <string_view>

#include "FormTexts.h"

namespace zqv {

enum class MessageIcon { Error, Warning, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
enum class SavedSettings;  // SetupForm.h

// What an operation is doing, for the window to show while it runs: the exchange in progress
// (the probe is step 1) out of the most the operation makes. The default value: nothing runs.
enum class Activity { None, Reading, Sending, RestoringDefaults };
struct Progress {
    Activity activity = Activity::None;
    int step = 0;
    int steps = 0;
    bool operator==(const Progress&) const = default;
};

// What the setup operations need of the main window. The window implements it with widgets;
// tests implement it with a fake. Controls and lists are named by their control numbers
// (Controls.h).
class SetupWindow {
public:
    virtual ~SetupWindow() = default;

    // Take the form from the controls: edits and labels give their text, a list the text of
    // its selected item or the empty text when none is selected.
    virtual void TakeForm(FormTexts& form) = 0;
    // Show the form in the controls: edits and labels receive their text; a list selects the
    // first item that begins with its text, ignoring case, and keeps its selection when no
    // item does or the text is empty. Raises no change notifications.
    virtual void ShowForm(const FormTexts& form) = 0;

    virtual void EnableControl(int control, bool enable) = 0;

    // The list's own search: the first item that begins with text, ignoring case; -1 if none.
    virtual int FindListItem(int list, std::string_view text) = 0;
    virtual void AddListItem(int list, std::string_view text) = 0;
    // Removing -1 does nothing.
    virtual void RemoveListItem(int list, int index) = 0;
    // The list shows no item, and taking the form gives its empty text. Raises no change
    // notification.
    virtual void SelectNoListItem(int list) = 0;

    // A message box with an empty title; `detail`, when not empty, is shown under the text
    // (what went wrong, where the text is a fixed one).
    virtual MessageAnswer ShowMessage(std::string_view text, MessageIcon icon,
                                      MessageButtons buttons, std::string_view detail = {}) = 0;

    // Nest: the cursor is back to normal when every begin has had its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // The stored port setting; 0 when none is stored.
    virtual int StoredPort() = 0;

    // Before each exchange of an operation, and once with the default value at its end.
    virtual void ShowProgress(const Progress&) {}

    // A Send (Activity::Sending) or Restore defaults has been through the flowmeter and is
    // about to tell the user how it went: what became of the saved settings, and the form as
    // the Send took it to send (for Restore defaults, the form as the operation left it).
    virtual void SettingsOperationEnded(Activity, const FormTexts&, SavedSettings) {}
};

}  // namespace zqv
