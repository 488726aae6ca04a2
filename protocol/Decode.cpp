#include <algorithm>
#include <string>
#include <string_view>

#include "Queries.h"
#include "VocabularyCodes.h"

namespace zqv {

namespace {

// How many of each parameter letter a text holds; any other character counts as nothing.
struct LetterCounts {
    int flow = 0;
    int temperature = 0;
    int pressure = 0;
    bool operator==(const LetterCounts&) const = default;
};

constexpr LetterCounts CountLetters(std::string_view text)
{
    LetterCounts counts;
    for (char c : text) {
        counts.flow += c == 'F';
        counts.temperature += c == 'T';
        counts.pressure += c == 'P';
    }
    return counts;
}

// Only the counts name a mode, and a single parameter is the same mode however often it
// appears: FFF shows flow alone, as F does.
constexpr LetterCounts ModeKey(LetterCounts counts)
{
    const int kinds = (counts.flow > 0) + (counts.temperature > 0) + (counts.pressure > 0);
    if (kinds == 1) {
        counts.flow = std::min(counts.flow, 1);
        counts.temperature = std::min(counts.temperature, 1);
        counts.pressure = std::min(counts.pressure, 1);
    }
    return counts;
}

// Index into kScrollModeNames, or its size for no mode.
constexpr std::size_t ScrollModeIndex(LetterCounts counts)
{
    const LetterCounts key = ModeKey(counts);
    if (key == LetterCounts{}) return kScrollModeNames.size();
    for (std::size_t i = 0; i < kScrollModeLetters.size(); ++i) {
        if (CountLetters(kScrollModeLetters[i]) == key) return i;
    }
    return kScrollModeNames.size();
}

// Three places allow twenty combinations of counts; every one but "none" must name a mode,
// and every mode must be reachable, or the table of letters is wrong.
constexpr bool EveryCombinationNamesOneMode()
{
    std::array<bool, kScrollModeNames.size()> reached{};
    for (int f = 0; f <= 3; ++f) {
        for (int t = 0; f + t <= 3; ++t) {
            for (int p = 0; f + t + p <= 3; ++p) {
                const std::size_t index = ScrollModeIndex({f, t, p});
                const bool none = f + t + p == 0;
                if (none != (index == kScrollModeNames.size())) return false;
                if (!none) reached[index] = true;
            }
        }
    }
    return std::all_of(reached.begin(), reached.end(), [](bool r) { return r; });
}
static_assert(EveryCombinationNamesOneMode());

}  // namespace

std::string DecodeFlowUnits(std::string_view unitsLetter, std::string_view scaleDigit)
{
    if (unitsLetter.size() != 1 || scaleDigit.size() != 1) return {};
    // The flowmeter may answer A for the volumetric basis as well as V.
    const char basis = unitsLetter[0] == 'A' ? 'V' : unitsLetter[0];
    for (std::size_t i = 0; i < kFlowUnitsCodes.size(); ++i) {
        if (kFlowUnitsCodes[i].basis == basis && kFlowUnitsCodes[i].scale == scaleDigit[0]) {
            return std::string(kFlowUnitsNames[i]);
        }
    }
    return {};
}

DecodedGas DecodeGas(std::string_view code)
{
    const std::size_t mixture = IndexOfName(kAirOxygenMixture, kGasNames);
    for (std::size_t i = 0; i < kGasCodes.size(); ++i) {
        if (i != mixture && kGasCodes[i] == code) return {std::string(kGasNames[i]), {}};
    }
    if (!code.empty() && code[0] == kMixtureCodePrefix) {
        // The percentage is taken as it stands, digits or not.
        return {std::string(kAirOxygenMixture), std::string(code.substr(1, 2))};
    }
    return {};
}

DecodedScrollMode DecodeScrollMode(std::string_view reply)
{
    const std::size_t index = ScrollModeIndex(CountLetters(reply.substr(0, kScrollModePlaces)));
    if (index == kScrollModeNames.size()) return {};

    DecodedScrollMode decoded;
    decoded.mode = std::string(kScrollModeNames[index]);
    decoded.rateApplies = kScrollModeLetters[index].size() > 1;
    if (decoded.rateApplies && reply.size() > kScrollModePlaces) {
        decoded.rate = std::string(reply.substr(kScrollModePlaces, 1));
    }
    return decoded;
}

bool HasScrollModes(std::string_view modelNumber)
{
    return modelNumber.starts_with("597");
}

}  // namespace zqv
