/*
 * Checks the text of each setting command against fixed wire strings, without a port. The builders
 * turn a number or a name from the form's lists into a mnemonic, an argument and a closing
 * carriage return. The last test then feeds those arguments to the decoders, so that both
 * directions agree on every listed name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"

namespace zqv {
namespace {

struct NumericCase {
    std::function<std::string(int)> build;
    int value;
    const char* wire;
};

// The width counts the sign and differs by command: -5 becomes "-05" in the three places of SAS
// but "-005" in the four of SAZ. It is only a minimum, so 12000 keeps its five digits. The
// builders do no range check; 0 and 12000 are encoded like any other number.
TEST(SettingCommands, NumbersArePaddedWithTheSignInsideAndNeverCut)
{
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const NumericCase cases[] = {
        {SampleRateCommand, 2, "SSR0002\r"},
        {SampleRateCommand, 250, "SSR0250\r"},
        {SampleRateCommand, 12000, "SSR12000\r"},
        {SampleRateCommand, 0, "SSR0000\r"},
        {DisplayUpdateRateCommand, 50, "SUR0050\r"},
        {DisplayUpdateRateCommand, 5000, "SUR5000\r"},
        {AnalogSpanCommand, 5, "SAS005\r"},
        {AnalogSpanCommand, 1500, "SAS1500\r"},
        {AnalogSpanCommand, -5, "SAS-05\r"},
        {AnalogZeroCommand, -5, "SAZ-005\r"},
        {AnalogZeroCommand, -100, "SAZ-100\r"},
        {AnalogZeroCommand, 50, "SAZ0050\r"},
        {AnalogZeroCommand, -2147483647 - 1, "SAZ-2147483648\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.build(c.value), c.wire) << c.value;
    EXPECT_EQ(command::kSampleRate2ms, SampleRateCommand(2));
}

// One units name needs two commands: basis picks standard or volumetric, scale picks litres or
// cm3. "Volumetric cm3/min" gives "SUV\r" and "SDU1\r".
TEST(SettingCommands, UnitsGiveBasisThenScale)
{
    struct Case {
        const char* units;
        const char* basis;
        const char* scale;
    };
    const Case cases[] = {
        {"Standard L/min", "SUS\r", "SDU0\r"},
        {"Volumetric L/min", "SUV\r", "SDU0\r"},
        {"Standard cm3/min", "SUS\r", "SDU1\r"},
        {"Volumetric cm3/min", "SUV\r", "SDU1\r"},
    };
    for (const auto& c : cases) {
        const auto commands = UnitsCommandsFor(c.units);
        ASSERT_TRUE(commands.has_value()) << c.units;
        EXPECT_EQ(commands->basis, c.basis) << c.units;
        EXPECT_EQ(commands->scale, c.scale) << c.units;
    }
    // Names must match exactly: a different case, a trailing space or a missing basis gives no
    // commands at all.
    for (const char* unknown : {"", "standard L/min", "Standard L/min ", "L/min"}) {
        EXPECT_FALSE(UnitsCommandsFor(unknown).has_value()) << '"' << unknown << '"';
    }
}

TEST(SettingCommands, GasNamesGiveTheirCodes)
{
    struct Case {
        const char* gas;
        int o2;
        const char* wire;
    };
    // The mixture's percentage is padded to two digits, so 5 gives "SGM05\r". The builder does not
    // judge whether the instrument accepts it.
    const Case cases[] = {
        {"Air", 35, "SG0\r"},  // the percentage belongs to the mixture alone
        {"Oxygen", 0, "SG1\r"},
        {"Nitrous Oxide", 0, "SG2\r"},
        {"Nitrogen", 0, "SG6\r"},
        {"Natural Gas", 0, "SG8\r"},
        {"Air/Oxygen Mixture", 21, "SGM21\r"},
        {"Air/Oxygen Mixture", 99, "SGM99\r"},
        {"Air/Oxygen Mixture", 5, "SGM05\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(GasCommandFor(c.gas, c.o2), c.wire) << c.gas;
    for (const char* unknown : {"air", "", "Unavailable", "Air ", "Air/Oxygen"}) {
        EXPECT_FALSE(GasCommandFor(unknown, 21).has_value()) << '"' << unknown << '"';
    }
}

// Three places hold one letter per parameter, and x fills a place left over: "Flow - Temperature"
// at rate 4 is F, T, x, then 4.
TEST(SettingCommands, ScrollModesFillUnusedPlacesAndAppendTheRate)
{
    struct Case {
        const char* mode;
        const char* wire;
    };
    const Case cases[] = {
        {"Flow - Temperature", "SDMFTx4\r"},
        {"Flow - Temperature - Pressure", "SDMFTP4\r"},
        {"Temperature - Pressure", "SDMTPx4\r"},
        {"Flow - Pressure", "SDMFPx4\r"},
        {"Flow - Flow - Temperature", "SDMFFT4\r"},
        {"Flow - Flow - Pressure", "SDMFFP4\r"},
        {"Flow - Temperature - Temperature", "SDMFTT4\r"},
        {"Flow - Pressure - Pressure", "SDMFPP4\r"},
        {"Temperature - Temperature - Pressure", "SDMTTP4\r"},
        {"Temperature - Pressure - Pressure", "SDMTPP4\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScrollModeCommandFor(c.mode, 4), c.wire) << c.mode;
    EXPECT_EQ(ScrollModeCommandFor("Flow - Temperature", 9), "SDMFTx9\r");
    EXPECT_EQ(ScrollModeCommandFor("Flow - Temperature - Pressure", 1), "SDMFTP1\r");
}

TEST(SettingCommands, SingleParameterModesNeverCarryARate)
{
    // Rates outside one digit are included to show that the value is ignored here, not checked.
    for (int rate : {0, 1, 4, 9, 12, -3}) {
        EXPECT_EQ(ScrollModeCommandFor("Flow Only", rate), "SDMF\r") << rate;
        EXPECT_EQ(ScrollModeCommandFor("Temperature Only", rate), "SDMT\r") << rate;
        EXPECT_EQ(ScrollModeCommandFor("Pressure Only", rate), "SDMP\r") << rate;
    }
}

// Unlike the units and gas builders, which return an empty optional for an unknown name, this one
// returns an empty string, so a caller has to test for that before sending.
TEST(SettingCommands, AnUnknownScrollModeGivesTheEmptyCommand)
{
    for (const char* unknown : {"", "flow only", "Flow Only ", "Unavailable", "FTP"}) {
        EXPECT_EQ(ScrollModeCommandFor(unknown, 4), "") << '"' << unknown << '"';
    }
}

// What a command writes is what the matching query reads back, for every name of each list;
// the flowmeter answers RU/RDU, RG and RDM with the argument it was given.
TEST(SettingCommands, EveryListNameSurvivesEncodingAndDecoding)
{
    // Cuts the mnemonic and the closing carriage return off: "SDMFTx7\r" without "SDM" has 8 - 3 -
    // 1 = 4 characters left, "FTx7". The result is a view into wire, so the command must outlive
    // its use; the scroll mode below is therefore decoded within the same expression.
    const auto argument = [](std::string_view wire, std::string_view mnemonic) {
        EXPECT_TRUE(wire.starts_with(mnemonic) && wire.ends_with('\r')) << wire;
        return wire.substr(mnemonic.size(), wire.size() - mnemonic.size() - 1);
    };
    for (std::string_view units : kFlowUnitsNames) {
        const auto commands = UnitsCommandsFor(units);
        ASSERT_TRUE(commands.has_value()) << units;
        const std::string_view basis = argument(commands->basis, "SU");
        const std::string_view scale = argument(commands->scale, "SDU");
        EXPECT_EQ(DecodeFlowUnits(basis, scale), units);
    }
    for (std::string_view gas : kGasNames) {
        // Every gas is given 42, but only the mixture may carry it: "M42" decodes to "42", the
        // others to an empty percentage.
        const auto wire = GasCommandFor(gas, 42);
        ASSERT_TRUE(wire.has_value()) << gas;
        const DecodedGas decoded = DecodeGas(argument(*wire, "SG"));
        EXPECT_EQ(decoded.gas, gas);
        EXPECT_EQ(decoded.o2Percent, gas == kAirOxygenMixture ? "42" : "");
    }
    for (std::string_view mode : kScrollModeNames) {
        const DecodedScrollMode decoded =
            DecodeScrollMode(argument(ScrollModeCommandFor(mode, 7), "SDM"));
        EXPECT_EQ(decoded.mode, mode);
        // Single-parameter modes drop the 7 when encoded, so their decoded rate has to be empty.
        EXPECT_EQ(decoded.rate, decoded.rateApplies ? "7" : "");
    }
}

}  // namespace
}  // namespace zqv
