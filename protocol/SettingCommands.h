#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// Wire texts of the setting commands. Numbers are printed as given: range checks are the
// flowmeter's.
namespace command {
inline constexpr std::string_view kSampleRate2ms = "SSR0002\r";
inline constexpr std::string_view kStandardBasis = "SUS\r";
inline constexpr std::string_view kVolumetricBasis = "SUV\r";
inline constexpr std::string_view kLitresScale = "SDU0\r";
inline constexpr std::string_view kCm3Scale = "SDU1\r";
inline constexpr std::string_view kSave = "SAVE\r";
inline constexpr std::string_view kDefault = "DEFAULT\r";
}  // namespace command

std::string SampleRateCommand(int milliseconds);         // "SSR%04i\r"
std::string DisplayUpdateRateCommand(int milliseconds);  // "SUR%04i\r"
std::string AnalogSpanCommand(int litresPerMinute);      // "SAS%03i\r"
std::string AnalogZeroCommand(int millivolts);           // "SAZ%04i\r"

// Basis first, display scale second; empty for a text that names no units.
struct UnitsCommands {
    std::string_view basis;
    std::string_view scale;
};
std::optional<UnitsCommands> UnitsCommandsFor(std::string_view flowUnits);

// The oxygen percentages the air/oxygen mixture can be set to: two digits on the wire.
inline constexpr int kMinO2Percent = 21;
inline constexpr int kMaxO2Percent = 99;

// The gas command; for the air/oxygen mixture with the percentage the caller has brought
// into kMinO2Percent to kMaxO2Percent ("SGM%02i\r"). Empty for a text that names no gas.
std::optional<std::string> GasCommandFor(std::string_view gas, int o2Percent);

// The scroll-mode command with the scroll rate (1 to 9, clamped by the caller) as "%i\r";
// single-parameter modes carry no rate. The empty text for a text that names no mode.
std::string ScrollModeCommandFor(std::string_view scrollMode, int scrollRate);

}  // namespace zqv
