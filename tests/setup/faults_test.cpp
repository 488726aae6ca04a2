/*
 * Runs the setup form's read and send operations against a simulated flowmeter that garbles an
 * answer, hangs up, falls silent or answers the probe short. Each test sets the fault or option
 * first, runs one operation, then checks what the flowmeter received, what the form shows or how
 * long it took. Faults are placed by counting command lines after the probe, so these numbers
 * depend on the order in which the form sends its commands.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "protocol/SettingCommands.h"
#include "setup/Controls.h"
#include "tests/setup/SendEntries.h"
#include "tests/support/SetupOnSimulator.h"

namespace zqv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// std::clock counts processor time of the whole process, not wall time, so a wait that sleeps adds
// next to nothing while a polling loop adds its full length.
double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Putting the sample rate back is the operation's last word on the rate: an answer to it that
// is no "OK" earns exactly one more try, while the line still works.
TEST(PutBack, AnUnacknowledgedPutBackIsSentOnceMore)
{
    for (const sim::OneFault fault : {sim::OneFault::Garbage, sim::OneFault::ErrorLine}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Built anew for each fault, so the transcript searched below holds one read only.
        SetupOnSimulator setup;  // a 597x at 250 ms
        sim::Faults faults;
        faults.oneFault = fault;
        // Counted from 0 without the probe: RSR is 0, SSR0002 is 1, and the put-back after RDM is
        // 12.
        faults.oneFaultAtCommand = 12;  // the Read's last command line: the put-back
        setup.flowmeter.setFaults(faults);

        setup.form.ReadSettings();

        const std::string transcript = setup.flowmeter.transcript();
        const std::string putBack = SampleRateCommand(250);
        const auto first = transcript.find(putBack);
        ASSERT_NE(first, std::string::npos) << transcript;
        // Each search starts past the previous match, so one put-back can't be counted twice.
        const auto second = transcript.find(putBack, first + putBack.size());
        EXPECT_NE(second, std::string::npos) << "no second try: " << transcript;
        EXPECT_EQ(transcript.find(putBack, second + putBack.size()), std::string::npos)
            << "more than one more: " << transcript;
        EXPECT_EQ(setup.flowmeter.current().sampleRate, 250);
    }
}

TEST(LineLost, HangUpMidReadFailsTheRemainingQueriesAtOnce)
{
    SetupOnSimulator setup;  // a 597x
    sim::Faults faults;
    // This is a count, not an index: the sixth command line, RUR, is the first to go unanswered.
    faults.hangUpAfterCommands = 5;  // RSR, SSR0002, SN, MN and DATE are answered
    setup.flowmeter.setFaults(faults);

    const auto start = Clock::now();
    setup.form.ReadSettings();

    // Eight command lines are still due at the hang-up; waiting out the 10 s deadline of even one
    // would break this bound.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    const FormTexts& shown = setup.window.controls;
    // Read by RSR before the switch to 2 ms, so it shows the flowmeter's own rate.
    EXPECT_EQ(shown.m_sampleRate, "250");
    EXPECT_EQ(shown.m_modelNumber, "Model Number:\r5975");
    EXPECT_EQ(shown.m_calDate, "Calibration Date:\r27/06/2025");
    EXPECT_EQ(shown.m_displayUpdateRate, "");
    EXPECT_EQ(shown.m_analogSpan, "");
    EXPECT_EQ(shown.m_analogZero, "");
    EXPECT_EQ(shown.m_flowUnits, "");
    EXPECT_EQ(shown.m_gas, "");
    EXPECT_EQ(shown.m_scrollMode, "");
    // The scale query failed like a flowmeter without cm3/min.
    EXPECT_EQ(setup.window.items(control::kUnitsList).size(), 2u);
    EXPECT_TRUE(setup.window.enabled[control::kScrollModeList]);
    EXPECT_FALSE(setup.window.enabled[control::kScrollRate]);
    EXPECT_TRUE(setup.window.enabled[control::kAnalogZero]);
    EXPECT_TRUE(setup.window.messages.empty());
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
}

TEST(LineLost, HangUpMidSendMarksEveryRemainingSetting)
{
    SetupOnSimulator setup;
    EnterForSend(setup.window);
    sim::Faults faults;
    // SAS is the first command line to fail, so the display update rate below keeps its entry.
    faults.hangUpAfterCommands = 3;  // RSR, SSR0002 and SUR are answered
    setup.flowmeter.setFaults(faults);

    const auto start = Clock::now();
    setup.form.SendSettings();

    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    const FormTexts& shown = setup.window.controls;
    EXPECT_EQ(shown.m_displayUpdateRate, "1000");
    EXPECT_EQ(shown.m_analogSpan, "Out of range.");
    EXPECT_EQ(shown.m_analogZero, "Out of range.");
    EXPECT_EQ(shown.m_sampleRate, "Out of range.");
    // The units keep their text after a failure, while the gas and scroll mode turn to
    // "Unavailable" and the scroll rate is emptied.
    EXPECT_EQ(shown.m_flowUnits, "Volumetric L/min");
    EXPECT_EQ(shown.m_gas, "Unavailable");
    EXPECT_EQ(shown.m_scrollMode, "Unavailable");
    EXPECT_EQ(shown.m_scrollRate, "");
    ASSERT_FALSE(setup.window.enableCalls.empty());
    EXPECT_EQ(setup.window.enableCalls.back(), std::pair(control::kSend, false));
    // A send that failed still ends as finished, unlike a cancelled one, which leaves the form
    // modified.
    EXPECT_FALSE(setup.form.m_modified);
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
}

TEST(LineLost, SilenceBeforeTheSaveCostsOneDeadlineWithoutSpinning)
{
    SetupOnSimulator setup;
    EnterForSend(setup.window);
    sim::Faults faults;
    // The ten are RSR, SSR0002, seven settings and the rate's put-back, so SAVE is the eleventh
    // and meets the silence.
    faults.silentAfterCommands = 10;  // everything up to the save is answered
    setup.flowmeter.setFaults(faults);

    const auto start = Clock::now();
    const double cpuBefore = CpuSeconds();
    setup.form.SendSettings();
    const double cpu = CpuSeconds() - cpuBefore;
    const auto elapsed = Clock::now() - start;

    EXPECT_TRUE(setup.flowmeter.transcript().ends_with("SSR0100\rSAVE\r"));
    EXPECT_GT(elapsed, std::chrono::milliseconds(9500));
    // Room for one 10 s deadline and a last read of 2 s, but not for a second deadline.
    EXPECT_LT(elapsed, std::chrono::milliseconds(14000));
    // A loop spinning through the wait would use close to 10 s of processor time.
    EXPECT_LT(cpu, 1.5);
    // Everything before the save was taken: nothing is marked.
    EXPECT_EQ(setup.window.controls.m_sampleRate, "100");
    EXPECT_EQ(setup.window.controls.m_scrollMode, "Flow - Pressure");
    ASSERT_FALSE(setup.window.enableCalls.empty());
    EXPECT_EQ(setup.window.enableCalls.back(), std::pair(control::kSend, false));
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
}

TEST(Probe, ShortAnswerOfARealFlowmeterIsWaitedOutThenTheReadGoesOn)
{
    sim::Options options;
    options.twelveByteProbeAnswer = false;
    SetupOnSimulator setup(options);

    const auto start = Clock::now();
    setup.form.ReadSettings();
    const auto elapsed = Clock::now() - start;

    EXPECT_GT(elapsed, std::chrono::milliseconds(2000));
    // The lower bound shows that the probe's 2 s read ran out; the upper one leaves 1.6 s for the
    // whole read after it.
    EXPECT_LT(elapsed, std::chrono::milliseconds(3600));
    EXPECT_EQ(setup.window.controls.m_serialNumber, "Serial Number:\r59-315620");
    EXPECT_TRUE(setup.window.messages.empty());
}

}  // namespace
}  // namespace zqv::testing
