/*
 * Turns form values into wire texts that end in a carriage return. A name is looked up in the
 * vocabulary, and the index found picks the code at the same position in a parallel array, while
 * numbers go through one printf helper. A name that matches nothing yields an empty result, which
 * the caller has to test before sending.
 */
#include "SettingCommands.h"

#include <cstdio>

#include "VocabularyCodes.h"

namespace zqv {

namespace {

// printf's own padding puts a minus sign inside the width and never cuts a wider number.
std::string Printed(const char* format, int value)
{
    // The longest text, "SSR-2147483648\r", is 15 characters, so 32 bytes hold any int and the
    // returned length is what was written.
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string SampleRateCommand(int milliseconds)
{
    return Printed("SSR%04i\r", milliseconds);
}

std::string DisplayUpdateRateCommand(int milliseconds)
{
    return Printed("SUR%04i\r", milliseconds);
}

std::string AnalogSpanCommand(int litresPerMinute)
{
    return Printed("SAS%03i\r", litresPerMinute);
}

std::string AnalogZeroCommand(int millivolts)
{
    // The sign counts towards the four places: -5 gives "SAZ-005\r".
    return Printed("SAZ%04i\r", millivolts);
}

std::optional<UnitsCommands> UnitsCommandsFor(std::string_view flowUnits)
{
    const std::size_t index = IndexOfName(flowUnits, kFlowUnitsNames);
    if (index == kFlowUnitsNames.size()) return std::nullopt;
    const FlowUnitsCode code = kFlowUnitsCodes[index];
    return UnitsCommands{
        code.basis == 'S' ? command::kStandardBasis : command::kVolumetricBasis,
        code.scale == '0' ? command::kLitresScale : command::kCm3Scale,
    };
}

std::optional<std::string> GasCommandFor(std::string_view gas, int o2Percent)
{
    const std::size_t index = IndexOfName(gas, kGasNames);
    if (index == kGasNames.size()) return std::nullopt;
    // Tested before the table is used, whose bare "M" would leave out the percentage.
    if (gas == kAirOxygenMixture) return Printed("SGM%02i\r", o2Percent);
    return "SG" + std::string(kGasCodes[index]) + "\r";
}

std::string ScrollModeCommandFor(std::string_view scrollMode, int scrollRate)
{
    const std::size_t index = IndexOfName(scrollMode, kScrollModeNames);
    if (index == kScrollModeNames.size()) return {};
    const std::string_view letters = kScrollModeLetters[index];
    if (letters.size() == 1) return "SDM" + std::string(letters) + "\r";
    std::string places(letters);
    // "FT" grows to "FTx", so rate 4 gives "SDMFTx4\r"; three letters stay as they are.
    places.resize(kScrollModePlaces, 'x');
    return "SDM" + places + Printed("%i\r", scrollRate);
}

}  // namespace zqv
