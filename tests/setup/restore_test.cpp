/*
 * Runs RestoreDefaults against a simulated flowmeter and checks the commands sent, the window's
 * recorded steps and the settings left on both sides. A restore connects twice: the first
 * connection sends DEFAULT and SAVE, the second is a full read that refills the window. The tests
 * follow that path, then a refused DEFAULT, then a line that drops between the two connections.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "sim/Flowmeter.h"
#include "tests/support/SetupOnSimulator.h"

namespace zqv::testing {
namespace {

std::vector<std::string> WithoutShows(std::vector<std::string> events)
{
    std::erase(events, "show");
    return events;
}

TEST(RestoreDefaults, ResetsAndSavesThenReadsTheDefaultsBackUnderOneWaitCursor)
{
    SetupOnSimulator setup;
    // A rate of 100 differs from the factory's 250, so a reset that did nothing would fail the
    // comparisons below.
    setup.flowmeter.setCurrent({100, 1000, 150, -5, 'S', 1, "0", "F", 1});
    setup.form.m_modified = true;

    setup.form.RestoreDefaults();

    const sim::Settings factory = sim::Flowmeter(sim::Model::Series597).factory;
    EXPECT_EQ(setup.flowmeter.saved(), factory);
    EXPECT_EQ(
        setup.flowmeter.transcript(),
        "?\r?\rDEFAULT\rSAVE\r?\r?\rRSR\rSSR0002\rSN\rMN\rDATE\rRUR\rRAS\rRAZ\rRU\rRDU\rRG\rRDM\r"
        "SSR0250\r");
    // The second cursor+ comes from the read nested in the restore, hence a depth of 2 that must
    // return to 0.
    EXPECT_EQ(WithoutShows(setup.window.events),
              (std::vector<std::string>{"port", "message", "cursor+", "take", "probe", "open",
                                        "close", "cursor+", "port", "take", "probe", "open",
                                        "close", "cursor-", "cursor-"}));
    EXPECT_EQ(setup.window.deepestCursor, 2);
    EXPECT_EQ(setup.window.cursorDepth, 0);
    EXPECT_EQ(setup.window.messages,
              (std::vector<Message>{{std::string(text::kConfirmDefaults), MessageIcon::Question,
                                     MessageButtons::YesNo}}));
    // RSR asks for the rate before SSR0002 changes it, so the window gets 250 and not the
    // temporary 2.
    EXPECT_EQ(setup.window.controls.m_sampleRate, "250");
    EXPECT_EQ(setup.window.controls.m_gas, "Oxygen");
    EXPECT_EQ(setup.window.controls.m_scrollMode, "Flow - Temperature - Pressure");
    EXPECT_EQ(setup.window.enabled[control::kSend], false);
    EXPECT_FALSE(setup.form.m_modified);
}

TEST(RestoreDefaults, SavesAndReadsBackWhenTheResetIsRefused)
{
    SetupOnSimulator setup;
    setup.flowmeter.setCurrent({100, 1000, 150, -5, 'S', 1, "0", "F", 1});
    setup.flowmeter.refuse("DEFAULT");

    setup.form.RestoreDefaults();

    EXPECT_NE(setup.flowmeter.transcript().find("DEFAULT\rSAVE\r"), std::string::npos);
    EXPECT_EQ(setup.flowmeter.saved().sampleRate, 100);
    EXPECT_EQ(setup.window.controls.m_sampleRate, "100");
    EXPECT_EQ(setup.window.controls.m_gas, "Air");
}

TEST(RestoreDefaults, FlowmeterGoneAfterTheSaveLeavesTheReadNotFoundAndTheFormUnmodified)
{
    SetupOnSimulator setup;
    int probes = 0;
    setup.line.beforeStep = [&](std::string_view step) {
        // The first probe belongs to the reset and the second to the read, so the line drops once
        // SAVE has gone out.
        if (step == "probe" && ++probes == 2) setup.flowmeter.hangUp();
    };
    setup.form.m_modified = true;

    setup.form.RestoreDefaults();

    EXPECT_EQ(setup.flowmeter.transcript(), "?\r?\rDEFAULT\rSAVE\r");
    EXPECT_EQ(setup.window.messages.size(), 2u);
    EXPECT_EQ(setup.window.messages.back().text, text::kFlowmeterNotFound);
    // The restore clears the flag itself, since the read failed.
    EXPECT_FALSE(setup.form.m_modified);
    EXPECT_TRUE(setup.window.enableCalls.empty());
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
}

}  // namespace
}  // namespace zqv::testing
