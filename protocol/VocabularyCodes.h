#pragma once

#include <array>
#include <string_view>

#include "Vocabulary.h"

namespace zqv {

// The flowmeter's codes for the names of the form's lists, one entry per name and in the
// same order, so that a query reply and a setting command can never disagree on a code.

// Units basis letter and display scale digit ('S'/'V', '0'/'1'), as read with RU/RDU and
// written with SUS/SUV and SDU0/SDU1.
struct FlowUnitsCode {
    char basis;
    char scale;
};
inline constexpr std::array<FlowUnitsCode, kFlowUnitsNames.size()> kFlowUnitsCodes{{
    {'S', '0'},  // Standard L/min
    {'V', '0'},  // Volumetric L/min
    {'S', '1'},  // Standard cm3/min
    {'V', '1'},  // Volumetric cm3/min
}};

// Gas codes as read with RG and written after SG. The mixture is not a fixed code: it is
// "M" followed by the oxygen percentage.
inline constexpr char kMixtureCodePrefix = 'M';
inline constexpr std::array<std::string_view, kGasNames.size()> kGasCodes{"0", "1", "2",
                                                                          "M", "6", "8"};

// Display parameters in display order: F flow, T temperature, P pressure. A mode of one
// letter has no scroll rate; the others fill their unused third place with 'x' on the wire.
inline constexpr std::array<std::string_view, kScrollModeNames.size()> kScrollModeLetters{
    "F", "T", "P", "FT", "FTP", "TP", "FP", "FFT", "FFP", "FTT", "FPP", "TTP", "TPP"};

inline constexpr std::size_t kScrollModePlaces = 3;

constexpr std::size_t IndexOfName(std::string_view name, const auto& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return names.size();
}

// A mode that shows a single parameter, and so has no scroll rate.
constexpr bool IsSingleParameterMode(std::string_view scrollMode)
{
    const std::size_t index = IndexOfName(scrollMode, kScrollModeNames);
    return index < kScrollModeNames.size() && kScrollModeLetters[index].size() == 1;
}

static_assert(kGasCodes[IndexOfName(kAirOxygenMixture, kGasNames)][0] == kMixtureCodePrefix);
static_assert(kFlowUnitsCodes[IndexOfName(kStandardCm3, kFlowUnitsNames)].scale == '1');
static_assert(kFlowUnitsCodes[IndexOfName(kVolumetricCm3, kFlowUnitsNames)].scale == '1');
static_assert(kFlowUnitsCodes[IndexOfName(kStandardLitres, kFlowUnitsNames)].basis == 'S');
static_assert(kFlowUnitsCodes[IndexOfName(kVolumetricLitres, kFlowUnitsNames)].basis == 'V');

}  // namespace zqv
