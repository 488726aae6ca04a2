/*
 * Checks how raw reply texts from the flowmeter turn into the words for flow units, gas and scroll
 * mode, and which model numbers have scroll modes. Each decoder is a plain function of its text,
 * so the tests are tables of replies and expected results, need no device and can run in any
 * order. A reply that cannot be decoded gives empty texts rather than an error. The checks carry
 * on after a mismatch and print the reply, so one run shows each row that fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/Queries.h"

namespace zqv {
namespace {

struct FlowUnitsCase {
    const char* basis;
    const char* scale;
    const char* units;
};

// Both texts must match exactly, or the result is empty; a known basis with an unknown scale gives
// no partial answer. V and A lead to the same volumetric units, so the basis cannot be told back
// from the result.
TEST(DecodeFlowUnits, BasisAndScaleGiveTheUnitsOrNothing)
{
    const FlowUnitsCase cases[] = {
        {"S", "0", "Standard L/min"},
        {"S", "1", "Standard cm3/min"},
        {"V", "0", "Volumetric L/min"},
        {"V", "1", "Volumetric cm3/min"},
        {"A", "0", "Volumetric L/min"},
        {"A", "1", "Volumetric cm3/min"},
        {"s", "0", ""},   // case matters
        {"SV", "0", ""},  // the whole text is compared
        {"S", "2", ""},
        {"S", "01", ""},
        {"S", "", ""},  // a failed RDU is replaced by "0" before decoding, not here
        {"", "0", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeFlowUnits(c.basis, c.scale), c.units)
            << "RU \"" << c.basis << "\" RDU \"" << c.scale << "\"";
    }
}

struct GasCase {
    const char* code;
    const char* gas;
    const char* o2;
};

// Plain codes are compared whole, so "00" and "0 " are not Air. A code beginning with M is a
// mixture whatever follows, and at most two characters after the M become the percentage,
// unchecked: M356 gives 35, and M alone gives the mixture with no percentage.
TEST(DecodeGas, WholeCodesAndMixturePercentages)
{
    const GasCase cases[] = {
        {"0", "Air", ""},
        {"1", "Oxygen", ""},
        {"2", "Nitrous Oxide", ""},
        {"6", "Nitrogen", ""},
        {"8", "Natural Gas", ""},
        {"00", "", ""},
        {"0 ", "", ""},
        {" 0", "", ""},
        {"3", "", ""},
        {"", "", ""},
        {"M21", "Air/Oxygen Mixture", "21"},
        {"M35", "Air/Oxygen Mixture", "35"},
        {"M5", "Air/Oxygen Mixture", "5"},
        {"M", "Air/Oxygen Mixture", ""},
        {"M356", "Air/Oxygen Mixture", "35"},
        {"Mab", "Air/Oxygen Mixture", "ab"},  // taken as it stands
        {"m21", "", ""},
    };
    for (const auto& c : cases) {
        const DecodedGas decoded = DecodeGas(c.code);
        EXPECT_EQ(decoded.gas, c.gas) << "RG \"" << c.code << "\"";
        EXPECT_EQ(decoded.o2Percent, c.o2) << "RG \"" << c.code << "\"";
    }
}

struct ScrollCase {
    const char* reply;
    const char* mode;
    // Separate from the rate, because a rate can apply and yet be absent from a short reply, as FT
    // shows.
    bool rateApplies;
    const char* rate;
};

// Shared by both scroll tests; the reply in each message names the failing row, since the line
// reported is the one in here.
void ExpectDecodes(const ScrollCase& c)
{
    const DecodedScrollMode decoded = DecodeScrollMode(c.reply);
    EXPECT_EQ(decoded.mode, c.mode) << "RDM \"" << c.reply << "\"";
    EXPECT_EQ(decoded.rateApplies, c.rateApplies) << "RDM \"" << c.reply << "\"";
    EXPECT_EQ(decoded.rate, c.rate) << "RDM \"" << c.reply << "\"";
}

// Every combination of counts that three places allow, each with a fourth character.
TEST(DecodeScrollMode, EveryCountCombinationOfThePlaces)
{
    // With up to three places shared among F, T and P there are 20 combinations of counts, from
    // none to three of a kind, and each has one row; x, y and z stand for places that count for
    // nothing. One kind alone gives an "Only" mode however often it repeats, and its fourth
    // character is dropped. Two or more kinds keep their repeats, as in FFT7, and take the 7 as
    // the rate.
    const ScrollCase cases[] = {
        {"xyz7", "", false, ""},
        {"Fxx7", "Flow Only", false, ""},
        {"FFx7", "Flow Only", false, ""},
        {"FFF7", "Flow Only", false, ""},
        {"Txx7", "Temperature Only", false, ""},
        {"TTx7", "Temperature Only", false, ""},
        {"TTT7", "Temperature Only", false, ""},
        {"Pxx7", "Pressure Only", false, ""},
        {"PPx7", "Pressure Only", false, ""},
        {"PPP7", "Pressure Only", false, ""},
        {"FTx7", "Flow - Temperature", true, "7"},
        {"FFT7", "Flow - Flow - Temperature", true, "7"},
        {"FTT7", "Flow - Temperature - Temperature", true, "7"},
        {"FTP7", "Flow - Temperature - Pressure", true, "7"},
        {"FPx7", "Flow - Pressure", true, "7"},
        {"FFP7", "Flow - Flow - Pressure", true, "7"},
        {"FPP7", "Flow - Pressure - Pressure", true, "7"},
        {"TPx7", "Temperature - Pressure", true, "7"},
        {"TTP7", "Temperature - Temperature - Pressure", true, "7"},
        {"TPP7", "Temperature - Pressure - Pressure", true, "7"},
    };
    for (const auto& c : cases) ExpectDecodes(c);
}

// The mode comes from counts, not positions, so PTF5 reads the same as FTP5, and PTP3 becomes one
// temperature and two pressures. In FTxP the P stands fourth, so it is the rate and adds no
// pressure. Characters past the fourth are ignored: FTP45 has the rate 4.
TEST(DecodeScrollMode, OrderLengthAndCaseOfTheReply)
{
    const ScrollCase cases[] = {
        {"FTP5", "Flow - Temperature - Pressure", true, "5"},
        {"PTF5", "Flow - Temperature - Pressure", true, "5"},
        {"TFP5", "Flow - Temperature - Pressure", true, "5"},
        {"PTP3", "Temperature - Pressure - Pressure", true, "3"},
        {"xFT4", "Flow - Temperature", true, "4"},  // only the first three places count
        {"FTxP", "Flow - Temperature", true, "P"},  // the fourth is the rate, unchanged
        {"FTP45", "Flow - Temperature - Pressure", true, "4"},
        {"FT", "Flow - Temperature", true, ""},  // a rate applies but there is none
        {"FTP", "Flow - Temperature - Pressure", true, ""},
        {"FFF9", "Flow Only", false, ""},
        {"F", "Flow Only", false, ""},
        {"P", "Pressure Only", false, ""},
        {"ftp4", "", false, ""},
        {"", "", false, ""},
    };
    for (const auto& c : cases) ExpectDecodes(c);
}

// The prefix is matched from the first character with nothing trimmed, so a leading space or a
// label before the number fails, as does a text shorter than the prefix.
TEST(HasScrollModes, OnlyModelNumbersBeginningWith597)
{
    EXPECT_TRUE(HasScrollModes("597"));
    EXPECT_TRUE(HasScrollModes("5975-1"));
    EXPECT_FALSE(HasScrollModes("59"));
    EXPECT_FALSE(HasScrollModes(" 597"));
    EXPECT_FALSE(HasScrollModes("5960"));
    EXPECT_FALSE(HasScrollModes("Model Number: 597"));
    EXPECT_FALSE(HasScrollModes(""));
}

}  // namespace
}  // namespace zqv
