/*
 * Describes four dialogs as compile-time data and hands one out by its number. Each dialog's
 * controls stand in an array of their own, and the dialog's entry refers to that array through a
 * span, so a lookup copies no controls. The main window's three lists borrow their items from the
 * protocol vocabulary in the same way, which makes an item's position in the list the index of its
 * code in the parallel code arrays. The tables have static storage, so a template pointer and the
 * spans inside it stay valid for the whole run.
 */
#include "res/DialogTemplate.h"

#include <array>

#include "protocol/Vocabulary.h"
#include "setup/Controls.h"
#include "res/Version.h"

namespace zqv::res {
namespace {

using enum ControlKind;
using namespace style;

// All four dialogs carry these three flags. The main window alone adds kAppWindow to them.
constexpr unsigned kDialogFrame =
    dialog_style::kCaption | dialog_style::kSysMenu | dialog_style::kModalFrame;
// Shared by the main window's six number boxes. kNumber governs the keyboard alone, so code that
// reads a box still has to cope with text that is empty or not a plain number.
constexpr unsigned kNumberEdit = kTabStop | kBorder | kAutoHScroll | kNumber;
// The height in a list's entry is that of the dropped list, 85 units for the thirteen scroll
// modes, and the scroll bar reaches whatever does not fit in it.
constexpr unsigned kPickList = kTabStop | kVScroll;
// The port-selection dialog spells out its eight radio buttons as kFirstPortButton + 0 to + 7, so
// a change to either end of the range stops the build until the buttons are brought into line.
// With "Comm n" at 1019 + n, Comm 8 is 1027. The help window's topic list has the same number as
// Comm 7, 1026, which works because control numbers need to be unique only within one dialog.
static_assert(kLastPortButton == kFirstPortButton + 7, "Comm 1 to Comm 8");

// --- 100: About --------------------------------------------------------------------------

constexpr std::array kAboutControls{
    ControlTemplate{Icon, kNoControl, "", 11, 17, 20, 20, 0, {}, kAppIcon},
    ControlTemplate{Label, kNoControl, ZQV_ABOUT_VERSION_LINE, 40, 10, 119, 8, kNoPrefix},
    ControlTemplate{Label, kNoControl, "Flowmeter set-up over RS-232", 40, 25, 119, 8, 0},
    ControlTemplate{DefaultPushButton, kIdOk, "OK", 178, 7, 32, 14, kTabStop},
};

// --- 102: main window --------------------------------------------------------------------
// The three lists start with the names that replies decode to and commands are built from.

constexpr std::array kMainControls{
    ControlTemplate{PushButton, control::kDefault, "Default", 295, 30, 50, 15, kTabStop},
    ControlTemplate{PushButton, control::kRead, "Read", 295, 50, 50, 15, kTabStop},
    ControlTemplate{DefaultPushButton, control::kSend, "Send", 295, 70, 50, 15, kTabStop},
    ControlTemplate{PushButton, control::kComPort, "Com Port", 295, 90, 50, 15, kTabStop},
    ControlTemplate{PushButton, control::kAbout, "About", 295, 110, 50, 15, kTabStop},
    ControlTemplate{PushButton, control::kClose, "Close", 295, 10, 50, 15, kTabStop},
    ControlTemplate{DropDownList, control::kGasList, "", 100, 10, 80, 70, kPickList, kGasNames},
    ControlTemplate{Edit, control::kSampleRate, "", 100, 35, 80, 15, kNumberEdit},
    ControlTemplate{DropDownList, control::kUnitsList, "", 100, 60, 80, 63, kPickList,
                    kFlowUnitsNames},
    ControlTemplate{Edit, control::kAnalogSpan, "", 100, 86, 80, 15, kNumberEdit},
    ControlTemplate{Edit, control::kAnalogZero, "", 100, 110, 80, 15, kNumberEdit},
    ControlTemplate{Edit, control::kDisplayUpdateRate, "", 100, 135, 80, 15, kNumberEdit},
    ControlTemplate{DropDownList, control::kScrollModeList, "", 100, 160, 135, 85, kPickList,
                    kScrollModeNames},
    ControlTemplate{Edit, control::kO2Percent, "", 195, 10, 40, 15, kNumberEdit},
    ControlTemplate{Edit, control::kScrollRate, "", 250, 160, 45, 15, kNumberEdit},
    ControlTemplate{Label, kNoControl, "Gas", 10, 10, 45, 10, 0},
    ControlTemplate{Label, kNoControl, "Sample Rate (ms)", 10, 35, 70, 10, 0},
    ControlTemplate{Label, kNoControl, "Flow Units", 10, 63, 45, 10, 0},
    ControlTemplate{Label, kNoControl, "Analog Span (L/min)", 10, 89, 70, 10, 0},
    ControlTemplate{Label, kNoControl, "Analog Zero (mV)", 10, 115, 75, 10, 0},
    ControlTemplate{Label, kNoControl, "Display Update Rate (ms)", 10, 140, 85, 10, 0},
    ControlTemplate{Label, kNoControl, "Display Scroll Mode", 10, 160, 80, 10, 0},
    ControlTemplate{Label, control::kSerialNumber, "Serial Number", 195, 40, 65, 20, 0},
    ControlTemplate{Label, control::kModelNumber, "Model Number", 195, 75, 65, 25, 0},
    ControlTemplate{Label, control::kCalDate, "Cal Date", 195, 120, 65, 30, 0},
    ControlTemplate{Label, kNoControl, "updates", 305, 165, 45, 10, 0},
    ControlTemplate{Label, kNoControl, "% O2", 240, 15, 25, 10, 0},
    ControlTemplate{PushButton, control::kHelp, "Help", 295, 130, 50, 15, kTabStop},
};

// --- 130: port selection -----------------------------------------------------------------

constexpr std::array kSettingsControls{
    ControlTemplate{DefaultPushButton, kIdOk, "OK", 201, 7, 50, 14, kTabStop},
    ControlTemplate{PushButton, kIdCancel, "Cancel", 201, 31, 50, 14, kTabStop},
    ControlTemplate{PushButton, kFindButton, "Find", 201, 55, 50, 14, kTabStop},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 0, "Comm 1", 15, 32, 50, 10, kGroup},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 1, "Comm 2", 15, 47, 50, 10, 0},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 2, "Comm 3", 15, 62, 50, 10, 0},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 3, "Comm 4", 15, 78, 50, 10, 0},
    ControlTemplate{Label, kNoControl,
                    "Select the communications port that the flowmeter is connected to.", 5, 5, 120,
                    20, 0},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 4, "Comm 5", 87, 33, 50, 10, 0},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 5, "Comm 6", 87, 48, 50, 10, 0},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 6, "Comm 7", 87, 63, 50, 10, 0},
    ControlTemplate{AutoRadioButton, kFirstPortButton + 7, "Comm 8", 87, 79, 50, 10, 0},
};

// --- 131: help ---------------------------------------------------------------------------

constexpr std::array kHelpControls{
    ControlTemplate{DefaultPushButton, kIdOk, "Close", 265, 7, 50, 14, kTabStop},
    ControlTemplate{ListBox, kHelpTopicList, "", 15, 30, 100, 110,
                    kTabStop | kBorder | kVScroll | kNotify | kNoIntegralHeight},
    ControlTemplate{Label, kNoControl, "Command", 20, 10, 70, 10, 0},
    ControlTemplate{Label, kNoControl, "Description", 140, 10, 65, 10, 0},
    ControlTemplate{Edit, kHelpDescriptionBox, "", 135, 30, 180, 115,
                    kTabStop | kMultiLine | kReadOnly | kBorder | kVScroll},
};

// The order of the dialogs is free, since they are found by number, but the order inside each
// control array is not: it is the tab order, not the order on screen. In the main window Default,
// at height 30, comes before Close, at height 10. In the port dialog only Comm 1 starts a group,
// so the eight buttons form a single choice although a label stands between Comm 4 and Comm 5.
constexpr std::array kDialogs{
    DialogTemplate{kAboutDialog, "ZQVsetup - About ", "MS Sans Serif", 8, 217, 55, kDialogFrame,
                   kAboutControls},
    DialogTemplate{kMainDialog, "ZQVsetup", "MS Sans Serif", 8, 365, 186,
                   kDialogFrame | dialog_style::kAppWindow, kMainControls},
    DialogTemplate{kSettingsDialog, "ZQVsetup - settings", "MS Sans Serif", 8, 258, 102,
                   kDialogFrame, kSettingsControls},
    DialogTemplate{kHelpDialog, "ZQVsetup - Help", "MS Sans Serif", 8, 332, 161, kDialogFrame,
                   kHelpControls},
};

}  // namespace

// Scans the few entries in turn and returns a pointer into the table, which the caller must not
// free. Numbers of other resources find nothing: kAppIcon, 128, gives nullptr.
const DialogTemplate* FindDialogTemplate(int id)
{
    // The reference matters: with a copy, the address returned below would point at a loop
    // variable that is already gone.
    for (const DialogTemplate& dialog : kDialogs) {
        if (dialog.id == id) return &dialog;
    }
    return nullptr;
}

}  // namespace zqv::res
