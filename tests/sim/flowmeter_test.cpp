/*
 * Exercises the command interpreter in memory: one command line in, its reply out, with no
 * terminal and no timing. Handle gives the reply as text with its line endings, Answer gives it as
 * separate lines, and the public settings let a test plant values beforehand and inspect the
 * effect afterwards. The table tests build a new Flowmeter for each row, so a setting accepted in
 * one row cannot influence the next.
 */
#include "sim/Flowmeter.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv::sim {
namespace {

// Returns the second line if the reply is exactly "OK" and a value. Any other reply comes back
// whole in parentheses, such as "(ERR04\r\n)", so it cannot pass for a value and shows up in the
// failure message.
std::string ValueOf(Flowmeter& meter, const std::string& query)
{
    const auto lines = meter.Answer(query);
    return lines.size() == 2 && lines[0] == "OK" ? lines[1] : "(" + meter.Handle(query) + ")";
}

TEST(Flowmeter, QueriesAnswerOkThenTheValuesHeld)
{
    Flowmeter meter(Model::Series597);
    meter.identity = {"SN-1", "5975", "12/03/2025"};
    meter.current = {.sampleRate = 250,
                     .displayUpdateRate = 1000,
                     .analogSpan = 150,
                     .analogZero = -5,
                     .unitsBasis = 'V',
                     .unitsScale = 1,
                     .gas = "8",
                     .scrollMode = "FTx",
                     .scrollRate = 9};

    // One reply is compared with its line endings; the queries below go through ValueOf, which
    // drops them.
    EXPECT_EQ(meter.Handle("RSR"), "OK\r\n250\r\n");
    // RDM joins two fields: mode "FTx" and rate 9 read back as "FTx9".
    const std::pair<const char*, const char*> cases[] = {
        {"SN", "SN-1"}, {"MN", "5975"}, {"DATE", "12/03/2025"}, {"RUR", "1000"}, {"RAS", "150"},
        {"RAZ", "-5"},  {"RU", "V"},    {"RDU", "1"},           {"RG", "8"},     {"RDM", "FTx9"},
    };
    for (const auto& [query, value] : cases) EXPECT_EQ(ValueOf(meter, query), value) << query;
}

TEST(Flowmeter, AcceptedSettingsAnswerOkAndReadBack)
{
    // Arguments are padded with zeros but read back as plain numbers, so "SAZ-005" gives "-5". The
    // numeric rows include both ends of each range: 1 and 1000 for the sample rate, 50 and 5000
    // for the update rate, 1 and 200 for the span, -100 and 100 for the zero.
    struct Case {
        Model model;
        const char* command;
        const char* query;
        const char* value;
    } cases[] = {
        {Model::Series597, "SSR0002", "RSR", "2"},
        {Model::Series597, "SSR0001", "RSR", "1"},
        {Model::Series597, "SSR1000", "RSR", "1000"},
        {Model::Series597, "SUR0050", "RUR", "50"},
        {Model::Series597, "SUR5000", "RUR", "5000"},
        {Model::Series597, "SAS001", "RAS", "1"},
        {Model::Series597, "SAS200", "RAS", "200"},
        {Model::Series597, "SAZ-005", "RAZ", "-5"},
        {Model::Series597, "SAZ-100", "RAZ", "-100"},
        {Model::Series597, "SAZ0100", "RAZ", "100"},
        {Model::Series597, "SAZ0000", "RAZ", "0"},
        {Model::Series597, "SUS", "RU", "S"},
        {Model::Series597, "SUV", "RU", "V"},
        {Model::Series597, "SDU1", "RDU", "1"},
        {Model::Series59, "SDU0", "RDU", "0"},
        {Model::Series59, "SG2", "RG", "2"},
        {Model::Series58, "SG6", "RG", "6"},
        {Model::Series58, "SGM21", "RG", "M21"},
        {Model::Series58, "SGM99", "RG", "M99"},
        {Model::Series597, "SDMFTx9", "RDM", "FTx9"},
        {Model::Series597, "SDMTPP1", "RDM", "TPP1"},
        {Model::Series597, "SDMP", "RDM", "P4"},  // a single parameter keeps the rate held
    };
    for (const auto& c : cases) {
        // The "SDMP" row relies on this new meter: its factory display setting is "FTP4", so
        // replacing the mode alone leaves "P4".
        Flowmeter meter(c.model);
        EXPECT_EQ(meter.Handle(c.command), "OK\r\n") << c.command;
        EXPECT_EQ(ValueOf(meter, c.query), c.value) << c.command;
    }
}

TEST(Flowmeter, RefusesBadCommandsWithAnErrLineAndKeepsItsSettings)
{
    // A well-formed number outside the limits is out of range, however long it is: the row of
    // twenty nines does not fit 64 bits and must still get that error instead of wrapping into a
    // valid value. A stray character makes the argument malformed, as in "SSR12a". "SG01" is
    // malformed too, although "01" is all digits.
    struct Case {
        Model model;
        const char* line;
        std::string_view error;
    } cases[] = {
        {Model::Series597, "SSR0000", error::kOutOfRange},
        {Model::Series597, "SSR1001", error::kOutOfRange},
        {Model::Series597, "SSR12000", error::kOutOfRange},
        {Model::Series597, "SSR-005", error::kOutOfRange},
        {Model::Series597, "SSR99999999999999999999", error::kOutOfRange},
        {Model::Series597, "SUR0049", error::kOutOfRange},
        {Model::Series597, "SUR5001", error::kOutOfRange},
        {Model::Series597, "SAS000", error::kOutOfRange},
        {Model::Series597, "SAS201", error::kOutOfRange},
        {Model::Series597, "SAZ-101", error::kOutOfRange},
        {Model::Series597, "SAZ0101", error::kOutOfRange},
        {Model::Series597, "SG3", error::kOutOfRange},
        {Model::Series597, "SDU2", error::kOutOfRange},
        {Model::Series597, "SDMFTP0", error::kOutOfRange},
        {Model::Series597, "SDMFTP10", error::kOutOfRange},
        {Model::Series58, "SGM20", error::kOutOfRange},
        {Model::Series58, "SGM100", error::kOutOfRange},
        // missing, extra or non-digit arguments
        {Model::Series597, "SSR", error::kMalformed},
        {Model::Series597, "SSR12a", error::kMalformed},
        {Model::Series597, "SSR+250", error::kMalformed},
        {Model::Series597, "SSR 250", error::kMalformed},
        {Model::Series597, "SAZ-", error::kMalformed},
        {Model::Series597, "SG", error::kMalformed},
        {Model::Series597, "SG01", error::kMalformed},
        {Model::Series597, "SDU", error::kMalformed},
        {Model::Series597, "SDMFTP", error::kMalformed},
        {Model::Series597, "SDMF4", error::kMalformed},
        {Model::Series597, "SDMTFx4", error::kMalformed},
        {Model::Series597, "SDMFTQ4", error::kMalformed},
        {Model::Series597, "SDMftp4", error::kMalformed},
        {Model::Series58, "SGM", error::kMalformed},
        {Model::Series58, "SGMxx", error::kMalformed},
        {Model::Series597, "SUSX", error::kMalformed},
        {Model::Series597, "SAVE1", error::kMalformed},
        {Model::Series597, "RSR1", error::kMalformed},
        {Model::Series597, "RUX", error::kMalformed},
        // no such command
        {Model::Series597, "XYZ", error::kUnknownCommand},
        {Model::Series597, "rsr", error::kUnknownCommand},
        {Model::Series597, " RSR", error::kUnknownCommand},
        {Model::Series597, "S", error::kUnknownCommand},
    };
    for (const auto& c : cases) {
        Flowmeter meter(c.model);
        // Copied before the command runs, so that the comparison below catches a command that
        // changes a setting and then reports an error.
        const Settings before = meter.current;
        EXPECT_EQ(meter.Handle(c.line), std::string(c.error) + "\r\n") << c.line;
        EXPECT_EQ(meter.current, before) << c.line;
    }
}

TEST(Flowmeter, EachSeriesAnswersOnlyWhatItHas)
{
    // Support can depend on the argument as well as the command: Series58 accepts "SDU0" but
    // answers ERR04 to "SDU1". "SGM35" is accepted by Series58 alone.
    struct Case {
        Model model;
        const char* line;
        std::string reply;
    } cases[] = {
        {Model::Series58, "MN", "OK\r\n5826\r\n"},  {Model::Series58, "RDU", "ERR04\r\n"},
        {Model::Series58, "SDU1", "ERR04\r\n"},     {Model::Series58, "SDU0", "OK\r\n"},
        {Model::Series58, "RDM", "ERR04\r\n"},      {Model::Series58, "SDMF", "ERR04\r\n"},
        {Model::Series58, "SGM35", "OK\r\n"},       {Model::Series59, "MN", "OK\r\n5910\r\n"},
        {Model::Series59, "SDU1", "OK\r\n"},        {Model::Series59, "RDM", "ERR04\r\n"},
        {Model::Series59, "SDMFTP4", "ERR04\r\n"},  {Model::Series59, "SGM35", "ERR04\r\n"},
        {Model::Series597, "MN", "OK\r\n5975\r\n"}, {Model::Series597, "RDM", "OK\r\nFTP4\r\n"},
        {Model::Series597, "SGM35", "ERR04\r\n"},
    };
    for (const auto& c : cases) {
        Flowmeter meter(c.model);
        EXPECT_EQ(meter.Handle(c.line), c.reply) << c.line << " on " << meter.identity.modelNumber;
    }
}

TEST(Flowmeter, SaveKeepsTheCurrentSettingsAndDefaultBringsBackTheFactoryOnes)
{
    Flowmeter meter(Model::Series597);
    // A copy, so that a DEFAULT that altered the factory settings themselves would not go
    // unnoticed.
    const Settings factory = meter.factory;
    ASSERT_EQ(meter.Handle("SSR0500"), "OK\r\n");
    ASSERT_EQ(meter.Handle("SAVE"), "OK\r\n");
    EXPECT_EQ(meter.saved.sampleRate, 500);

    ASSERT_EQ(meter.Handle("SAZ0050"), "OK\r\n");
    EXPECT_EQ(meter.saved.analogZero, factory.analogZero);  // not saved yet
    ASSERT_EQ(meter.Handle("DEFAULT"), "OK\r\n");
    // The zero of 50 was set but not saved, and the rate of 500 was saved. DEFAULT undoes both in
    // the current settings and leaves the saved ones alone.
    EXPECT_EQ(meter.current, factory);
    EXPECT_EQ(meter.saved.sampleRate, 500);  // until the next SAVE
}

TEST(Flowmeter, RefusesOnDemandWhatAnEntryCovers)
{
    // An entry covers a command together with its arguments, which is narrower than matching a
    // prefix: "SG" covers "SG0" and "SGM35", but "RU" does not cover "RUR", nor "S" cover "SUS".
    // An entry with an argument, such as "SDU1", leaves "SDU0" usable.
    struct Case {
        const char* entry;
        const char* line;
        bool refused;
    } cases[] = {
        {"SG", "SG0", true},   {"SG", "SGM35", true},    {"SGM", "SGM35", true},
        {"SGM", "SG0", false}, {"SDU1", "SDU1", true},   {"SDU1", "SDU0", false},
        {"SDU", "SDU0", true}, {"SUR", "SUR0500", true}, {"RU", "RU", true},
        {"RU", "RUR", false},  {"RDU", "RDU", true},     {"S", "SUS", false},
    };
    for (const auto& c : cases) {
        Flowmeter meter(Model::Series58);
        meter.refused.insert(c.entry);
        const auto reply = meter.Handle(c.line);
        // ERR05 has to win over the model's own refusal: a Series58 without entries answers ERR04
        // to "SDU1" and "RDU", yet both rows expect ERR05 here.
        EXPECT_EQ(reply == "ERR05\r\n", c.refused) << c.entry << " / " << c.line << ": " << reply;
    }
}

TEST(Flowmeter, IgnoresEmptyLines)
{
    Flowmeter meter(Model::Series59);
    // Not even an error line may come back, since a client would take it for the answer to its
    // next command.
    EXPECT_EQ(meter.Handle(""), "");
}

// What the program judges: the first 12 bytes of the answer to "?\r?\r", or all of a
// shorter answer, must end in "OK\r\n".
TEST(Flowmeter, ProbeAnswersEndInOkWithTheShortOrTheTwelveByteLength)
{
    const Flowmeter meter(Model::Series58);
    // The probe holds two question marks, so each answer is joined to itself: twice 4 bytes make
    // the short form of 8, and twice 6 bytes make the long form of 12.
    const std::string shortAnswer = meter.ProbeAnswer(false) + meter.ProbeAnswer(false);
    const std::string twelveBytes = meter.ProbeAnswer(true) + meter.ProbeAnswer(true);
    EXPECT_EQ(shortAnswer, "OK\r\nOK\r\n");
    ASSERT_EQ(twelveBytes.size(), 12u);
    EXPECT_TRUE(twelveBytes.ends_with("OK\r\n"));
}

}  // namespace
}  // namespace zqv::sim
