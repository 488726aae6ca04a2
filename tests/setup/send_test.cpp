/*
 * Presses Send on a form tied to a simulated flowmeter and checks the commands that go out, what
 * the flowmeter saves and what the window shows afterwards. Enter plays the user and writes into
 * the window only; SendSettings takes the entries from there, switches to a 2 ms rate if the
 * present one is known, sends the settings that name something, then the sample rate, and ends
 * with SAVE. Some tests mix sends with reads, or change the flowmeter under the same form, because
 * the lists depend on what was read or refused before.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "tests/support/SetupOnSimulator.h"

namespace zqv::testing {
namespace {

// What the user has entered in the window before pressing Send.
struct Entries {
    // The defaults are all values the flowmeter accepts, so a plain Entries gives a send without
    // refusals. Some tests fill the members by position, so their order must not change without
    // those initialisers.
    std::string sampleRate = "100";
    std::string displayUpdateRate = "1000";
    std::string analogSpan = "150";
    std::string analogZero = "-5";
    std::string units = "Volumetric cm3/min";
    std::string gas = "Oxygen";
    std::string o2Percent;
    std::string scrollMode = "Flow - Pressure";
    // Empty, yet a two-parameter mode still needs a digit: the command expected for these defaults
    // is SDMFPx1.
    std::string scrollRate;
};

// Number boxes are set directly, while lists go through Pick, as a user's choice would. An empty
// list entry stands for nothing picked.
void Enter(FakeSetupWindow& window, const Entries& e)
{
    window.controls.m_sampleRate = e.sampleRate;
    window.controls.m_displayUpdateRate = e.displayUpdateRate;
    window.controls.m_analogSpan = e.analogSpan;
    window.controls.m_analogZero = e.analogZero;
    window.controls.m_o2Percent = e.o2Percent;
    window.controls.m_scrollRate = e.scrollRate;
    window.Pick(control::kUnitsList, e.units);
    window.Pick(control::kGasList, e.gas);
    window.Pick(control::kScrollModeList, e.scrollMode);
}

// Cuts the transcript at each carriage return and keeps the matching commands in the order sent,
// without their ending. A command sent twice appears twice, so comparing with a one-element list
// also checks that it went out only once.
std::vector<std::string> CommandsStartingWith(const std::string& transcript,
                                              std::string_view prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line, '\r');)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

TEST(Send, SendsEverySettingInOrderAndSavesIt)
{
    SetupOnSimulator setup;
    Enter(setup.window, {});
    setup.form.m_modified = true;

    setup.form.SendSettings();

    // The settings go out at the 2 ms rate; the user's own 100 comes after them and just before
    // SAVE, so it is the rate that is stored. Numbers have a fixed width: a span of 150 goes as
    // SAS150, a zero of -5 as SAZ-005.
    EXPECT_EQ(
        setup.flowmeter.transcript(),
        "?\r?\rRSR\rSSR0002\rSUR1000\rSAS150\rSAZ-005\rSUV\rSDU1\rSG1\rSDMFPx1\rSSR0100\rSAVE\r");
    EXPECT_EQ(setup.flowmeter.saved(), (sim::Settings{100, 1000, 150, -5, 'V', 1, "1", "FPx", 1}));
    EXPECT_EQ(setup.window.messages,
              (std::vector<Message>{{std::string(text::kConfirmSend), MessageIcon::Question,
                                     MessageButtons::YesNo}}));
    // The question comes before the probe and the open, so the user is asked before anything goes
    // out on the line. The port is closed before the cursor is put back.
    EXPECT_EQ(setup.window.events,
              (std::vector<std::string>{"port", "take", "message", "cursor+", "probe", "open",
                                        "show", "close", "cursor-"}));
    ASSERT_FALSE(setup.window.enableCalls.empty());
    EXPECT_EQ(setup.window.enableCalls.back(), std::pair(control::kSend, false));
    EXPECT_FALSE(setup.form.m_modified);
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
    EXPECT_EQ(setup.window.controls.m_scrollRate, "");  // the rate sent is not written back
}

struct NumberCase {
    const char* name;
    std::string FormTexts::*field;
    std::string text;
    std::string mnemonic;
    std::string command;  // empty: nothing of that mnemonic goes out
};
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class NumberField : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberField, GoesOutOnlyWithANumberInItsRange)
{
    const NumberCase& c = GetParam();
    SetupOnSimulator setup;
    sim::Settings before = setup.flowmeter.current();
    before.analogZero = 40;
    setup.flowmeter.setCurrent(before);
    Enter(setup.window, {});
    setup.window.controls.*c.field = c.text;

    setup.form.SendSettings();

    const auto sent = CommandsStartingWith(setup.flowmeter.transcript(), c.mnemonic);
    EXPECT_EQ(sent,
              c.command.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.command});
    // The text stays as typed, even where only part of it was used: " 12 L/min" remains although
    // just 12 was sent.
    EXPECT_EQ(setup.form.*c.field, c.text);
}

// Zero is judged per setting: an analog zero of 0 goes out, an update rate of 0 does not. Text
// with no number in it, such as an empty box or the mark of an earlier refusal, sends nothing. In
// " 12 L/min" the leading space and the tail are skipped and 12 is padded to SAS012.
INSTANTIATE_TEST_SUITE_P(
    Send, NumberField,
    ::testing::Values(
        // An analog zero of 0 is a value like any other and must reach the flowmeter.
        NumberCase{"ZeroOfZero", &FormTexts::m_analogZero, "0", "SAZ", "SAZ0000"},
        NumberCase{"ZeroEmpty", &FormTexts::m_analogZero, "", "SAZ", ""},
        NumberCase{"ZeroMarked", &FormTexts::m_analogZero, "Out of range.", "SAZ", ""},
        NumberCase{"UpdateRateOfZero", &FormTexts::m_displayUpdateRate, "0", "SUR", ""},
        NumberCase{"SpanEmpty", &FormTexts::m_analogSpan, "", "SAS", ""},
        NumberCase{"SpanWithTrailingText", &FormTexts::m_analogSpan, " 12 L/min", "SAS", "SAS012"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the value into what the flowmeter saves: starting from 40, a zero that was skipped would
// leave 40 there.
TEST(Send, AnalogZeroOfZeroReplacesTheFormerZero)
{
    SetupOnSimulator setup;
    sim::Settings before = setup.flowmeter.current();
    before.analogZero = 40;
    setup.flowmeter.setCurrent(before);
    Entries entries;
    entries.analogZero = "0";
    Enter(setup.window, entries);

    setup.form.SendSettings();

    EXPECT_EQ(setup.flowmeter.saved().analogZero, 0);
}

TEST(Send, RefusalsAreMarkedAndTheMarksAreNotSentAgain)
{
    SetupOnSimulator setup;           // a 597x: no air/oxygen mixtures
    setup.flowmeter.refuse("SDMFT");  // the two-parameter flow and temperature modes
    // By position: sample rate 5000, update rate 10, span 500, zero 150, no units, then the gas
    // with its percentage 40 and the scroll mode with its rate 3.
    Entries entries{
        "5000", "10", "500", "150", "", "Air/Oxygen Mixture", "40", "Flow - Temperature", "3"};
    Enter(setup.window, entries);

    setup.form.SendSettings();

    // A copy, not a reference: the window is compared with it after the second send to show that
    // no text has changed.
    FormTexts marked = setup.window.controls;
    EXPECT_EQ(marked.m_sampleRate, "Out of range.");
    EXPECT_EQ(marked.m_displayUpdateRate, "Out of range.");
    EXPECT_EQ(marked.m_analogSpan, "Out of range.");
    EXPECT_EQ(marked.m_analogZero, "Out of range.");
    EXPECT_EQ(marked.m_gas, "Unavailable");
    // The percentage belongs to the refused mixture and is cleared, not marked; the scroll rate
    // goes the same way with its mode.
    EXPECT_EQ(marked.m_o2Percent, "");
    EXPECT_EQ(marked.m_scrollMode, "Unavailable");
    EXPECT_EQ(marked.m_scrollRate, "");
    EXPECT_EQ(setup.window.items(control::kGasList).back(), "Unavailable");
    EXPECT_EQ(setup.window.items(control::kScrollModeList).back(), "Unavailable");
    EXPECT_FALSE(setup.form.m_modified);
    ASSERT_FALSE(setup.window.enableCalls.empty());
    EXPECT_EQ(setup.window.enableCalls.back(), std::pair(control::kSend, false));

    // Sent again as it stands: the marks read as nothing to send, and the items stay, once.
    setup.flowmeter.clearTranscript();
    setup.form.SendSettings();
    // Only the probe, the 2 ms rate with its undoing, and SAVE are left. The sample rate box holds
    // a mark and no number, so the 250 read by RSR is put back.
    EXPECT_EQ(setup.flowmeter.transcript(), "?\r?\rRSR\rSSR0002\rSSR0250\rSAVE\r");
    // Both counts include the one added item; a second Unavailable would make them 8 and 15.
    EXPECT_EQ(setup.window.items(control::kGasList).size(), 7u);
    EXPECT_EQ(setup.window.items(control::kScrollModeList).size(), 14u);
    EXPECT_EQ(setup.window.controls, marked);

    // A choice the flowmeter takes removes the item.
    setup.window.Pick(control::kGasList, "Air");
    // Flow Only takes no rate digit, so the command expected below is the bare SDMF.
    setup.window.Pick(control::kScrollModeList, "Flow Only");
    setup.flowmeter.clearTranscript();
    setup.form.SendSettings();
    EXPECT_EQ(CommandsStartingWith(setup.flowmeter.transcript(), "SDM"),
              std::vector<std::string>{"SDMF"});
    EXPECT_EQ(setup.window.list(control::kGasList).Find("Unavailable"), -1);
    EXPECT_EQ(setup.window.items(control::kScrollModeList).size(), 13u);
    EXPECT_EQ(setup.window.controls.m_gas, "Air");
}

struct O2Case {
    const char* name;
    std::string entered;
    std::string command;
    std::string shown;
};
void PrintTo(const O2Case& c, std::ostream* os)
{
    *os << c.name;
}

class O2Percent : public ::testing::TestWithParam<O2Case> {};

TEST_P(O2Percent, IsBroughtInto21To99AndShownAsSent)
{
    const O2Case& c = GetParam();
    SetupOnSimulator setup(ModelOptions(sim::Model::Series58));
    Enter(setup.window, {"", "", "", "", "", "Air/Oxygen Mixture", c.entered, "", ""});

    setup.form.SendSettings();

    // Nothing else is named, so nothing else goes out: no units, no scroll mode.
    EXPECT_EQ(setup.flowmeter.transcript(),
              "?\r?\rRSR\rSSR0002\r" + c.command + "\rSSR0250\rSAVE\r");
    EXPECT_EQ(setup.window.controls.m_o2Percent, c.shown);
    EXPECT_EQ(setup.window.controls.m_gas, "Air/Oxygen Mixture");
}

// The limits are 21 and 99: 150 becomes 99 and 5 becomes 21. Text without a number counts as too
// low and also gives 21, so the mixture still goes out.
INSTANTIATE_TEST_SUITE_P(Send, O2Percent,
                         ::testing::Values(O2Case{"Above", "150", "SGM99", "99"},
                                           O2Case{"Below", "5", "SGM21", "21"},
                                           O2Case{"Letters", "abc", "SGM21", "21"},
                                           O2Case{"Space", " ", "SGM21", "21"},
                                           O2Case{"Inside", "35", "SGM35", "35"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scroll rate goes out as one digit, 1 to 9, whatever was entered.
TEST(Send, TheScrollRateIsBroughtInto1To9)
{
    // The pairs step over both ends: 10 comes down to 9 and 0 up to 1, while 9 and 1 pass
    // unchanged. Sent as entered, 10 would put two digits after the x.
    const std::pair<const char*, const char*> cases[] = {
        {"9", "SDMFPx9"}, {"10", "SDMFPx9"}, {"1", "SDMFPx1"}, {"0", "SDMFPx1"}, {"5", "SDMFPx5"}};
    for (const auto& [entered, command] : cases) {
        SCOPED_TRACE(entered);
        SetupOnSimulator setup;
        Entries entries;
        entries.scrollRate = entered;
        Enter(setup.window, entries);

        setup.form.SendSettings();

        EXPECT_EQ(CommandsStartingWith(setup.flowmeter.transcript(), "SDM"),
                  std::vector<std::string>{command});
    }
}

struct Cm3Case {
    const char* name;
    std::string units;
    std::string basisCommand;
    std::string fallback;
};
void PrintTo(const Cm3Case& c, std::ostream* os)
{
    *os << c.name;
}

class Cm3Refused : public ::testing::TestWithParam<Cm3Case> {};

// Basis and scale are separate commands, so SUS or SUV has already gone out when SDU1 is refused.
// The form keeps that basis and falls back to its litre item without sending SDU0.
TEST_P(Cm3Refused, FallsBackToLitresUntilAReadFindsCm3)
{
    const Cm3Case& c = GetParam();
    SetupOnSimulator setup(ModelOptions(sim::Model::Series59));
    // Only setting the scale is refused. The queries are still answered, and the read at the end
    // of the test relies on that to get the cm3 items back.
    setup.flowmeter.refuse("SDU1");
    Entries entries;
    entries.units = c.units;
    entries.scrollMode = "";
    Enter(setup.window, entries);

    setup.form.SendSettings();

    const std::string transcript = setup.flowmeter.transcript();
    EXPECT_NE(transcript.find(c.basisCommand + "\rSDU1\rSG1\r"), std::string::npos) << transcript;
    EXPECT_EQ(CommandsStartingWith(transcript, "SDU0"), std::vector<std::string>{});
    EXPECT_EQ(setup.window.items(control::kUnitsList),
              (std::vector<std::string>{"Standard L/min", "Volumetric L/min"}));
    EXPECT_EQ(setup.window.controls.m_flowUnits, c.fallback);

    setup.form.ReadSettings();
    EXPECT_EQ(setup.window.items(control::kUnitsList),
              (std::vector<std::string>{"Standard L/min", "Volumetric L/min", "Standard cm3/min",
                                        "Volumetric cm3/min"}));
}

INSTANTIATE_TEST_SUITE_P(
    Send, Cm3Refused,
    ::testing::Values(Cm3Case{"Standard", "Standard cm3/min", "SUS", "Standard L/min"},
                      Cm3Case{"Volumetric", "Volumetric cm3/min", "SUV", "Volumetric L/min"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoModeCase {
    const char* name;
    bool unavailablePicked;
    bool itemStays;
};
void PrintTo(const NoModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScrollModeNamingNoMode : public ::testing::TestWithParam<NoModeCase> {};

TEST_P(ScrollModeNamingNoMode, SendsNothingAndWaitsForNothing)
{
    const NoModeCase& c = GetParam();
    SetupOnSimulator setup(ModelOptions(sim::Model::Series59));
    // Put in for both rows, as an earlier refusal would have left it; the send removes it unless
    // it is the item selected.
    setup.window.AddListItem(control::kScrollModeList, "Unavailable");
    Entries entries;
    entries.scrollMode = c.unavailablePicked ? "Unavailable" : "";
    // A rate alone must not lead to a command: there is no mode to send it with, and the box keeps
    // its 5.
    entries.scrollRate = "5";
    Enter(setup.window, entries);

    const auto start = std::chrono::steady_clock::now();
    setup.form.SendSettings();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_LT(elapsed, std::chrono::seconds(5));  // an exchange left to its deadline takes 10 s
    EXPECT_EQ(CommandsStartingWith(setup.flowmeter.transcript(), "SDM"),
              std::vector<std::string>{});
    EXPECT_EQ(setup.window.list(control::kScrollModeList).Find("Unavailable") >= 0, c.itemStays);
    EXPECT_EQ(setup.window.controls.m_scrollMode, entries.scrollMode);
    EXPECT_EQ(setup.window.controls.m_scrollRate, "5");
}

INSTANTIATE_TEST_SUITE_P(Send, ScrollModeNamingNoMode,
                         ::testing::Values(NoModeCase{"NoneSelected", false, false},
                                           NoModeCase{"UnavailableSelected", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// When B refuses nothing, refusedByB is an empty string and not null, because the test looks at
// its first character.
struct UnreadCase {
    const char* name;
    sim::Model modelB;
    const char* refusedByB;  // the query B refuses, or nothing
    int list;
    std::vector<std::string_view> commands;  // what must not reach B
};
void PrintTo(const UnreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadList : public ::testing::TestWithParam<UnreadCase> {};

// Meter A is read, then meter B, which does not answer for one list. The list must not keep
// A's pick, or the next Send would give B a setting it never reported.
TEST_P(UnreadList, IsLeftWithNoItemAndSendsNothingForIt)
{
    const UnreadCase& c = GetParam();
    SetupOnSimulator setup;  // meter A, a 597x: every list gets an item
    setup.form.ReadSettings();
    // Without a selection from A there would be nothing to lose, and the check for B would prove
    // nothing.
    ASSERT_NE(setup.window.list(c.list).SelectedText(), "");

    SimulatorOnCom meterB(ModelOptions(c.modelB));
    if (*c.refusedByB) meterB.flowmeter.refuse(c.refusedByB);
    setup.form.ReadSettings();
    EXPECT_EQ(setup.window.list(c.list).selected, -1);

    // Gives the send something to do: SAS120 in the transcript proves that B was reached, so the
    // absence of the list's commands means something.
    setup.window.controls.m_analogSpan = "120";  // the user edits a number
    setup.form.OnEditChanged();
    setup.window.answers = {MessageAnswer::Yes};
    meterB.flowmeter.clearTranscript();
    setup.form.SendSettings();

    const std::string transcript = meterB.flowmeter.transcript();
    EXPECT_EQ(CommandsStartingWith(transcript, "SAS"), std::vector<std::string>{"SAS120"});
    for (std::string_view command : c.commands)
        EXPECT_EQ(CommandsStartingWith(transcript, command), std::vector<std::string>{}) << command;
    // A list without a selection must not be treated as refused either, so no mark is added.
    EXPECT_EQ(setup.window.list(c.list).Find("Unavailable"), -1);
}

// The units row watches both basis letters and the scale, since each of them would change B's
// units. In the last row B refuses nothing: its series is not asked for a scroll mode at all,
// which has to clear the list just as a refusal does.
INSTANTIATE_TEST_SUITE_P(
    Send, UnreadList,
    ::testing::Values(
        UnreadCase{"GasRefused", sim::Model::Series597, "RG", control::kGasList, {"SG"}},
        UnreadCase{"UnitsRefused",
                   sim::Model::Series597,
                   "RU",
                   control::kUnitsList,
                   {"SUS", "SUV", "SDU"}},
        UnreadCase{
            "ScrollModeRefused", sim::Model::Series597, "RDM", control::kScrollModeList, {"SDM"}},
        UnreadCase{"NoScrollModes", sim::Model::Series58, "", control::kScrollModeList, {"SDM"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateCase {
    const char* name;
    bool rateQueryRefused;
    std::string entered;
    std::vector<std::string> rateCommands;
    int savedRate;
};
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleRate : public ::testing::TestWithParam<RateCase> {};

// The 2 ms rate that the settings go out at is never left in the flowmeter, nor saved.
TEST_P(SampleRate, TemporaryRateNeverSticks)
{
    const RateCase& c = GetParam();
    SetupOnSimulator setup;  // the flowmeter runs at 250 ms
    if (c.rateQueryRefused) setup.flowmeter.refuse("RSR");
    Entries entries;
    entries.sampleRate = c.entered;
    Enter(setup.window, entries);

    setup.form.SendSettings();

    EXPECT_EQ(CommandsStartingWith(setup.flowmeter.transcript(), "SSR"), c.rateCommands);
    EXPECT_EQ(setup.flowmeter.saved().sampleRate, c.savedRate);
    EXPECT_EQ(setup.flowmeter.current().sampleRate, c.savedRate);
}

// With a known rate SSR0002 goes first and a later SSR replaces it: the entered 100, or the 250
// read before when the box is empty or 5000 is refused. With RSR refused there is nothing to fall
// back on, so the 2 ms step is left out, and an empty box then sends no SSR.
INSTANTIATE_TEST_SUITE_P(
    Send, SampleRate,
    ::testing::Values(
        RateCase{"Taken", false, "100", {"SSR0002", "SSR0100"}, 100},
        RateCase{"EmptyPutsBackTheRateFound", false, "", {"SSR0002", "SSR0250"}, 250},
        RateCase{
            "RefusedPutsBackTheRateFound", false, "5000", {"SSR0002", "SSR5000", "SSR0250"}, 250},
        RateCase{"UnknownRateSendsNo2ms", true, "100", {"SSR0100"}, 100},
        RateCase{"UnknownRateAndNothingToSend", true, "", {}, 250}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zqv::testing
