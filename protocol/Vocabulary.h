#pragma once

#include <array>
#include <string_view>

namespace zqv {

// The item texts of the form's three lists, in list order. Decoding produces them, command
// building looks them up, the window fills its lists from them.
inline constexpr std::array<std::string_view, 4> kFlowUnitsNames{
    "Standard L/min", "Volumetric L/min", "Standard cm3/min", "Volumetric cm3/min"};

inline constexpr std::array<std::string_view, 6> kGasNames{
    "Air", "Oxygen", "Nitrous Oxide", "Air/Oxygen Mixture", "Nitrogen", "Natural Gas"};

inline constexpr std::array<std::string_view, 13> kScrollModeNames{
    "Flow Only",
    "Temperature Only",
    "Pressure Only",
    "Flow - Temperature",
    "Flow - Temperature - Pressure",
    "Temperature - Pressure",
    "Flow - Pressure",
    "Flow - Flow - Temperature",
    "Flow - Flow - Pressure",
    "Flow - Temperature - Temperature",
    "Flow - Pressure - Pressure",
    "Temperature - Temperature - Pressure",
    "Temperature - Pressure - Pressure"};

inline constexpr std::string_view kAirOxygenMixture = "Air/Oxygen Mixture";
inline constexpr std::string_view kStandardCm3 = "Standard cm3/min";
inline constexpr std::string_view kVolumetricCm3 = "Volumetric cm3/min";
inline constexpr std::string_view kStandardLitres = "Standard L/min";
inline constexpr std::string_view kVolumetricLitres = "Volumetric L/min";

}  // namespace zqv
