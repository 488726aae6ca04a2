#pragma once

#include <string_view>

namespace zqv::text {

// Message boxes of the setup operations (all with an empty title).
inline constexpr std::string_view kFlowmeterNotFound =
    "The flowmeter was not found.\nRecheck the power, serial cable, and Com Port selection.";
inline constexpr std::string_view kO2PercentMissing =
    "The %O2 box must have a concentration\nspecified for Air/Oxygen Mixtures.";
inline constexpr std::string_view kConfirmSend =
    "Are you sure you want to save\nthe current settings?";
inline constexpr std::string_view kConfirmDefaults =
    "Are you sure you want to change\nthe settings to default?";

// After a Send or Restore defaults that the user cancelled before the save went out.
inline constexpr std::string_view kCancelledNothingSaved =
    "Cancelled.\nThe flowmeter's saved settings were not changed.";
// After a Send or Restore defaults whose SAVE went out but was refused, went unanswered, or
// was cancelled while its answer was awaited.
inline constexpr std::string_view kSaveNotConfirmed =
    "The flowmeter did not confirm the save.\nIts saved settings may be unchanged.";

// Marks that Send writes into the form for what the flowmeter refused.
inline constexpr std::string_view kOutOfRange = "Out of range.";
inline constexpr std::string_view kUnavailable = "Unavailable";

// The identity labels' captions: the window starts with a caption alone, and a Read puts the
// value on the line below it (after a carriage return).
inline constexpr std::string_view kSerialNumberCaption = "Serial Number:";
inline constexpr std::string_view kModelNumberCaption = "Model Number:";
inline constexpr std::string_view kCalDateCaption = "Calibration Date:";

}  // namespace zqv::text
