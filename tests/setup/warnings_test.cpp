#include <gtest/gtest.h>

#include <string>

#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/OperationFrame.h"
#include "sim/Flowmeter.h"
#include "tests/setup/SendEntries.h"
#include "tests/support/SetupOnSimulator.h"

// What an operation's report says, checked against what the simulated flowmeter received and
// kept, and the warnings the window shows from it.

namespace zqv::testing {
namespace {

enum class Operation { Read, Send };

// The warnings shown after the operation, and nothing else.
std::vector<Message> WarningsAfter(SetupOnSimulator& setup, Activity operation)
{
    setup.window.messages.clear();
    ShowOperationWarnings(setup.window, setup.form.lastReport(), operation);
    return setup.window.messages;
}

Message Warning(std::string_view text, int rate = 0)
{
    std::string filled(text);
    if (const auto at = filled.find(text::kRatePlaceholder); at != std::string::npos)
        filled.replace(at, text::kRatePlaceholder.size(), std::to_string(rate));
    return {filled, MessageIcon::Warning, MessageButtons::Ok};
}

struct RateCase {
    const char* name;
    Operation operation;
    int rateBefore;           // the flowmeter's current rate; its saved one is 250
    const char* rateEntered;  // the form's sample rate, for a Send
    std::string refused;      // a command line the flowmeter refuses
    bool saved;               // SAVE went out and the saved settings are what was sent
    int rateAfter;            // the flowmeter's current rate after the operation
    OperationReport report;
    std::vector<Message> warnings;
};
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class RateLeft : public ::testing::TestWithParam<RateCase> {};

// SAVE never goes out while the 2 ms rate may still be set: after a put-back refused twice,
// or when the rate found was 2 and the form's own rate was not acknowledged.
TEST_P(RateLeft, IsReportedAndNeverSaved)
{
    const RateCase& c = GetParam();
    SetupOnSimulator setup;  // a 597x at 250 ms, saved alike
    sim::Settings current = setup.flowmeter.current();
    current.sampleRate = c.rateBefore;
    setup.flowmeter.setCurrent(current);
    const sim::Settings savedBefore = setup.flowmeter.saved();
    if (!c.refused.empty()) setup.flowmeter.refuse(c.refused);

    SavedSettings saved = SavedSettings::NotChanged;
    if (c.operation == Operation::Read) {
        setup.form.ReadSettings();
    } else {
        EnterForSend(setup.window);
        setup.window.controls.m_sampleRate = c.rateEntered;
        setup.form.m_modified = true;
        saved = setup.form.SendSettings();
    }

    const std::string transcript = setup.flowmeter.transcript();
    EXPECT_EQ(transcript.find("SAVE") != std::string::npos, c.saved) << transcript;
    EXPECT_EQ(saved, c.saved ? SavedSettings::Saved : SavedSettings::NotChanged);
    if (c.saved)
        EXPECT_EQ(setup.flowmeter.saved(), setup.flowmeter.current());
    else
        EXPECT_EQ(setup.flowmeter.saved(), savedBefore);
    EXPECT_EQ(setup.flowmeter.current().sampleRate, c.rateAfter);
    if (c.operation == Operation::Send) {
        EXPECT_EQ(setup.form.m_modified, !c.saved) << "unsaved edits stay to be sent again";
        EXPECT_EQ(setup.window.messages.size(), 1u) << "the question alone";
    }
    EXPECT_EQ(setup.form.lastReport(), c.report);
    EXPECT_EQ(WarningsAfter(setup,
                            c.operation == Operation::Read ? Activity::Reading : Activity::Sending),
              c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    PutBack, RateLeft,
    ::testing::Values(
        RateCase{"ReadRefusedTwice",
                 Operation::Read,
                 250,
                 "",
                 "SSR0250",
                 false,
                 2,
                 {.rateNotPutBack = 250},
                 {Warning(text::kRateNotPutBack, 250)}},
        RateCase{"SendRefusedTwiceKeepsTheSaveBack",
                 Operation::Send,
                 250,
                 "",
                 "SSR0250",
                 false,
                 2,
                 {.rateNotPutBack = 250, .saveWithheld = true},
                 {Warning(text::kRateNotPutBackNotSaved, 250)}},
        RateCase{"SendWithItsOwnRateTakenSaves",
                 Operation::Send,
                 250,
                 "100",
                 "SSR0250",
                 true,
                 100,
                 {},
                 {}},
        RateCase{"SendFindingTwoWithoutARateOfItsOwnKeepsTheSaveBack",
                 Operation::Send,
                 2,
                 "",
                 "",
                 false,
                 2,
                 {.saveWithheld = true},
                 {Warning(text::kFoundFastNotSaved)}},
        RateCase{"SendFindingTwoSavesTwoWhenTheFormSaysSo",
                 Operation::Send,
                 2,
                 "2",
                 "",
                 true,
                 2,
                 {},
                 {}},
        RateCase{"ReadFindingTwoPutsItBackSilently", Operation::Read, 2, "", "", false, 2, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused DEFAULT keeps its wire traffic: SAVE follows and the flowmeter is read back; the
// window then warns once that the factory settings were refused.
TEST(DefaultsRefused, IsReportedOnceAfterTheReadBack)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        SetupOnSimulator setup;
        setup.flowmeter.setCurrent({100, 1000, 150, -5, 'S', 1, "0", "F", 1});
        if (refused) setup.flowmeter.refuse("DEFAULT");

        EXPECT_EQ(setup.form.RestoreDefaults(), SavedSettings::Saved);

        EXPECT_TRUE(setup.flowmeter.transcript().starts_with("?\r?\rDEFAULT\rSAVE\r?\r?\rRSR\r"));
        EXPECT_EQ(setup.flowmeter.saved().sampleRate, refused ? 100 : 250);
        EXPECT_EQ(setup.form.lastReport(), OperationReport{.defaultsRefused = refused});
        EXPECT_EQ(WarningsAfter(setup, Activity::RestoringDefaults),
                  refused ? std::vector{Warning(text::kDefaultsRefused)} : std::vector<Message>{});
    }
}

// A line lost during a Send: the commands after it fail at once and get their marks, as
// ever, and the one box that ends the Send says that the line was lost, not that the
// flowmeter refused. A Read says nothing of the line; only the rate it could not put back.
TEST(LineLostReport, ASendEndsWithTheLostLineBoxAlone)
{
    for (const Operation operation : {Operation::Send, Operation::Read}) {
        const bool send = operation == Operation::Send;
        SCOPED_TRACE(send ? "send" : "read");
        SetupOnSimulator setup;
        EnterForSend(setup.window);
        sim::Faults faults;
        faults.hangUpAfterCommands = 3;  // RSR, SSR0002 and one more are answered
        setup.flowmeter.setFaults(faults);

        if (send)
            EXPECT_EQ(setup.form.SendSettings(), SavedSettings::NotConfirmed);
        else
            setup.form.ReadSettings();

        EXPECT_EQ(setup.flowmeter.transcript().find("SAVE"), std::string::npos);
        EXPECT_EQ(setup.window.messages.size(), send ? 1u : 0u) << "the question alone";
        EXPECT_EQ(setup.form.lastReport(),
                  (OperationReport{.rateNotPutBack = 250, .lineLost = true}));
        EXPECT_EQ(WarningsAfter(setup, send ? Activity::Sending : Activity::Reading),
                  send ? std::vector{Warning(text::kLineLost)}
                       : std::vector{Warning(text::kRateNotPutBack, 250)});
        if (send) EXPECT_EQ(setup.window.controls.m_sampleRate, text::kOutOfRange);
    }
}

// Each operation reports afresh: a Send whose own rate is taken leaves nothing to put back.
TEST(OperationReports, AreSetAfreshByEachOperation)
{
    SetupOnSimulator setup;
    setup.flowmeter.refuse("SSR0250");
    setup.form.ReadSettings();
    ASSERT_EQ(setup.form.lastReport().rateNotPutBack, 250);
    EnterForSend(setup.window);
    EXPECT_EQ(setup.form.SendSettings(), SavedSettings::Saved);
    EXPECT_EQ(setup.form.lastReport(), OperationReport{});
}

}  // namespace
}  // namespace zqv::testing
