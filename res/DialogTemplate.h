#pragma once

#include <span>
#include <string_view>

namespace zqv::res {

// Dialog and icon resources by number.
inline constexpr int kAboutDialog = 100;
inline constexpr int kMainDialog = 102;
inline constexpr int kAppIcon = 128;
inline constexpr int kSettingsDialog = 130;
inline constexpr int kHelpDialog = 131;

// The port-selection dialog's radio buttons: "Comm n" is control 1019 + n.
inline constexpr int kFirstPortButton = 1020;
inline constexpr int kLastPortButton = 1027;
// The port-selection dialog's Find button: asks every free port whether a flowmeter is there.
inline constexpr int kFindButton = 1030;
// The help window's topic list and description box.
inline constexpr int kHelpTopicList = 1026;
inline constexpr int kHelpDescriptionBox = 1028;

// Control numbers that the dialogs route to their OK and Cancel commands.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// A control that cannot be addressed (the labels).
inline constexpr int kNoControl = -1;

enum class ControlKind {
    PushButton,
    DefaultPushButton,
    AutoRadioButton,
    DropDownList,  // pick-only list; its height is that of the dropped list
    Edit,
    Label,  // left-aligned text, wrapped at word boundaries
    ListBox,
    Icon,  // shows the icon resource named by `icon`, at the icon's own size
};

// Style flags of a control; which ones apply depends on the kind.
namespace style {
inline constexpr unsigned kTabStop = 1u << 0;
inline constexpr unsigned kGroup = 1u << 1;  // starts a group of radio buttons
inline constexpr unsigned kBorder = 1u << 2;
inline constexpr unsigned kVScroll = 1u << 3;
inline constexpr unsigned kAutoHScroll = 1u << 4;
inline constexpr unsigned kNumber = 1u << 5;  // the keyboard enters digits only
inline constexpr unsigned kMultiLine = 1u << 6;
inline constexpr unsigned kReadOnly = 1u << 7;
inline constexpr unsigned kNoPrefix = 1u << 8;  // "&" is a plain character
inline constexpr unsigned kNotify = 1u << 9;    // reports selection changes
inline constexpr unsigned kNoIntegralHeight = 1u << 10;
}  // namespace style

// Style flags of a dialog window.
namespace dialog_style {
inline constexpr unsigned kCaption = 1u << 0;
inline constexpr unsigned kSysMenu = 1u << 1;
inline constexpr unsigned kModalFrame = 1u << 2;
inline constexpr unsigned kAppWindow = 1u << 3;  // has its own taskbar button
}  // namespace dialog_style

// One control. Positions and sizes are in dialog units.
struct ControlTemplate {
    ControlKind kind;
    int id;
    std::string_view text;
    int x, y, width, height;
    unsigned style;
    std::span<const std::string_view> items = {};  // a list's items at start, in order
    int icon = 0;                                  // for ControlKind::Icon
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    std::string_view fontName;
    int fontPoints;
    int width, height;  // client area, dialog units
    unsigned style;
    std::span<const ControlTemplate> controls;  // template order, which is the tab order
};

// The dialog template of that number, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace zqv::res
