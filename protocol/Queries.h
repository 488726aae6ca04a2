#pragma once

#include <string>
#include <string_view>

namespace zqv {

// Wire texts of the flowmeter's queries, in the order a read asks them.
namespace query {
inline constexpr std::string_view kSampleRate = "RSR\r";
inline constexpr std::string_view kSerialNumber = "SN\r";
inline constexpr std::string_view kModelNumber = "MN\r";
inline constexpr std::string_view kCalDate = "DATE\r";
inline constexpr std::string_view kDisplayUpdateRate = "RUR\r";
inline constexpr std::string_view kAnalogSpan = "RAS\r";
inline constexpr std::string_view kAnalogZero = "RAZ\r";
inline constexpr std::string_view kUnitsBasis = "RU\r";
inline constexpr std::string_view kUnitsScale = "RDU\r";
inline constexpr std::string_view kGas = "RG\r";
inline constexpr std::string_view kScrollMode = "RDM\r";
}  // namespace query

// Reply texts turned into form texts. Every comparison is exact and case-sensitive; a reply
// that no rule knows gives the empty text.
std::string DecodeFlowUnits(std::string_view unitsLetter, std::string_view scaleDigit);

struct DecodedGas {
    std::string gas;
    std::string o2Percent;
};
DecodedGas DecodeGas(std::string_view code);

struct DecodedScrollMode {
    std::string mode;
    std::string rate;
    bool rateApplies = false;
};
DecodedScrollMode DecodeScrollMode(std::string_view reply);

bool HasScrollModes(std::string_view modelNumber);

}  // namespace zqv
