/*
 * Checks how the simulator's command line is turned into options: the defaults, both ways of
 * giving a value, identity texts, and the lines that must be refused. Accepted lines go through a
 * helper that reports the parser's error, while refused ones are parsed directly so that both the
 * absent result and its reason can be checked.
 */
#include "sim/Arguments.h"

#include <gtest/gtest.h>

namespace zqv::sim {
namespace {

// A failed parse is recorded with its error text, and the test goes on with default arguments
// rather than reading an empty optional.
ProgramArguments Parsed(const std::vector<std::string>& args)
{
    const auto parsed = ParseProgramArguments(args);
    EXPECT_TRUE(parsed.arguments) << parsed.error;
    return parsed.arguments.value_or(ProgramArguments{});
}

TEST(ProgramArguments, DefaultsToARealInstrumentOfThe597SeriesWithoutFaults)
{
    const auto arguments = Parsed({});
    EXPECT_EQ(arguments.options.model, Model::Series597);
    EXPECT_FALSE(arguments.options.twelveByteProbeAnswer);
    EXPECT_FALSE(arguments.options.paceAtLineSpeed);
    // Here -1 means that the fault is off, because 0 is a real count, as --hang-up-after=0 shows
    // in the next test.
    EXPECT_EQ(arguments.options.faults.silentAfterCommands, -1);
    EXPECT_EQ(arguments.options.faults.hangUpAfterCommands, -1);
    EXPECT_TRUE(arguments.linkPath.empty());
    EXPECT_FALSE(arguments.controllingTerminal);
}

TEST(ProgramArguments, TakesEveryOptionWithItsValueNextOrAfterAnEqualsSign)
{
    const auto arguments = Parsed(
        {"--model", "58", "--link=/tmp/fm", "--probe12", "--pace", "--silent-after", "3",
         "--hang-up-after=0", "--lf-first", "--value-first", "--delay", "250", "--split", "--noise",
         "--refuse", "SDU1", "--refuse=SG", "--transcript", "--controlling-terminal"});
    const Faults& faults = arguments.options.faults;
    EXPECT_EQ(arguments.options.model, Model::Series58);
    EXPECT_EQ(arguments.linkPath, "/tmp/fm");
    EXPECT_TRUE(arguments.options.twelveByteProbeAnswer);
    EXPECT_TRUE(arguments.options.paceAtLineSpeed);
    EXPECT_EQ(faults.silentAfterCommands, 3);
    EXPECT_EQ(faults.hangUpAfterCommands, 0);
    EXPECT_TRUE(faults.lineFeedFirst);
    EXPECT_TRUE(faults.valueBeforeOk);
    EXPECT_EQ(faults.replyDelayMs, 250);
    EXPECT_TRUE(faults.splitReplies);
    EXPECT_TRUE(faults.noise);
    // A repeated --refuse adds to the list, in the order given, instead of replacing the earlier
    // value.
    EXPECT_EQ(arguments.refused, (std::vector<std::string>{"SDU1", "SG"}));
    EXPECT_TRUE(arguments.printTranscript);
    EXPECT_TRUE(arguments.controllingTerminal);
    EXPECT_EQ(Parsed({"--model", "59"}).options.model, Model::Series59);
    EXPECT_TRUE(Parsed({"--help"}).help);
}

TEST(ProgramArguments, IdentityTextsAreTakenAsGivenAndOtherwiseLeftToTheModel)
{
    // Control characters and an impossible date, month 13 and day 45, pass through unchanged: the
    // parser does not judge what an identity text means.
    const auto arguments = Parsed({"--serial-number", "\x1b]0;owned\x07", "--model-number=5826",
                                   "--calibration-date", "2025-13-45"});
    EXPECT_EQ(arguments.serialNumber, "\x1b]0;owned\x07");
    EXPECT_EQ(arguments.modelNumber, "5826");
    EXPECT_EQ(arguments.calibrationDate, "2025-13-45");
    // An option left out stays unset, which differs from one given as an empty text.
    EXPECT_FALSE(Parsed({}).serialNumber);
    EXPECT_EQ(Parsed({"--serial-number="}).serialNumber, "");
}

TEST(ProgramArguments, RejectsBadCommandLinesWithAReason)
{
    // Some cases mark limits of what is accepted elsewhere: an identity text may hold an escape
    // character but no carriage return or line feed, and it may be empty where --refuse may not.
    // Switches such as --pace take no value.
    const std::vector<std::vector<std::string>> cases = {
        {"--model"},
        {"--model", "5975"},
        {"--model=60"},
        {"--silent-after"},
        {"--silent-after", "-1"},
        {"--hang-up-after", "x"},
        {"--delay", "2s"},
        {"--delay="},
        {"--link"},
        {"--refuse", ""},
        {"--serial-number"},
        {"--serial-number", "59\r12"},
        {"--model-number", "59\n"},
        {"--pace=yes"},
        {"--frobnicate"},
        {"--controlling-terminal=1"},
        {"58"},
    };
    // Each case needs at least one argument, since front() labels the failures; an empty command
    // line is valid anyway.
    for (const auto& args : cases) {
        const auto parsed = ParseProgramArguments(args);
        EXPECT_FALSE(parsed.arguments) << args.front();
        EXPECT_FALSE(parsed.error.empty()) << args.front();
    }
}

}  // namespace
}  // namespace zqv::sim
