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

// Warnings the window shows once an operation has ended (ShowOperationWarnings).
// A Send during which the line to the flowmeter was lost: its marks are not refusals.
inline constexpr std::string_view kLineLost =
    "The line to the flowmeter was lost.\nRecheck the power, serial cable, and Com Port "
    "selection.\nThe marked fields may never have reached the flowmeter, and its saved settings "
    "may be unchanged.";
// The rate an operation found could not be set back after the 2 ms it set; "{rate}" stands
// for that rate in ms.
inline constexpr std::string_view kRateNotPutBack =
    "The flowmeter's sample rate of {rate} ms could not be set back.\nThe flowmeter may be left "
    "at 2 ms until its sample rate is set again.";
// The same, after a Send, which then kept its save back.
inline constexpr std::string_view kRateNotPutBackNotSaved =
    "The flowmeter's sample rate of {rate} ms could not be set back.\nThe flowmeter may be left "
    "at 2 ms, so the settings were not saved. Set the sample rate and send again.";
// A Send that found the flowmeter at 2 ms and had no sample rate of its own acknowledged.
inline constexpr std::string_view kFoundFastNotSaved =
    "The flowmeter's sample rate was 2 ms, which an earlier operation may have left.\nThe "
    "settings were not saved. Set the sample rate and send again.";
// Restore defaults, when the flowmeter answered DEFAULT with an error line.
inline constexpr std::string_view kDefaultsRefused =
    "The flowmeter refused to restore its factory settings.\nThe settings shown are the ones it "
    "kept.";
inline constexpr std::string_view kRatePlaceholder = "{rate}";

// Marks that Send writes into the form for what the flowmeter refused.
inline constexpr std::string_view kOutOfRange = "Out of range.";
inline constexpr std::string_view kUnavailable = "Unavailable";

// The identity labels' captions: the window starts with a caption alone, and a Read puts the
// value on the line below it (after a carriage return).
inline constexpr std::string_view kSerialNumberCaption = "Serial Number:";
inline constexpr std::string_view kModelNumberCaption = "Model Number:";
inline constexpr std::string_view kCalDateCaption = "Calibration Date:";

}  // namespace zqv::text
