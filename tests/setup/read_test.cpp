/*
 * Runs the form's read of the settings against a simulated flowmeter and a fake window, and
 * compares what went over the line, what the form and the window show, and what the flowmeter
 * holds afterwards. SetupOnSimulator ties the three together: a test puts settings or faults into
 * the flowmeter, calls ReadSettings, then looks at the transcript and at the window's record of
 * calls. A read may speed the flowmeter up for its own queries but has to leave its settings as it
 * found them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "setup/Controls.h"
#include "tests/support/SetupOnSimulator.h"

namespace zqv::testing {
namespace {

using Enables = std::vector<std::pair<int, bool>>;

// How every read that got through ends: Send off, then the six inputs on, in this order.
const Enables kInputsUnlocked{{control::kSend, false},      {control::kUnitsList, true},
                              {control::kGasList, true},    {control::kAnalogSpan, true},
                              {control::kSampleRate, true}, {control::kDisplayUpdateRate, true},
                              {control::kAnalogZero, true}};

// Gives the last count enable calls in the order made. The min keeps the start iterator inside the
// vector: with 3 calls made and 7 asked for, all 3 come back and the comparison fails, instead of
// the range starting before begin.
Enables LastEnables(const FakeSetupWindow& window, std::size_t count)
{
    const auto& calls = window.enableCalls;
    return Enables(calls.end() - static_cast<std::ptrdiff_t>(std::min(count, calls.size())),
                   calls.end());
}

struct ModelCase {
    const char* name;
    sim::Model model;
    sim::Settings settings;
    std::string transcript;
    FormTexts form;
    std::vector<std::string> unitsItems;
    bool scrollControlsEnabled;
};
void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadOfModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ReadOfModel, AsksEverythingInOrderAndFillsTheForm)
{
    const ModelCase& c = GetParam();
    SetupOnSimulator setup(ModelOptions(c.model));
    setup.flowmeter.setCurrent(c.settings);
    // Starts true, so the false expected after the read shows that the read cleared it.
    setup.form.m_modified = true;

    setup.form.ReadSettings();

    EXPECT_EQ(setup.flowmeter.transcript(), c.transcript);
    EXPECT_EQ(static_cast<const FormTexts&>(setup.form), c.form);
    EXPECT_EQ(setup.window.controls, c.form);
    EXPECT_EQ(setup.window.items(control::kUnitsList), c.unitsItems);
    EXPECT_EQ(setup.window.enabled[control::kScrollModeList], c.scrollControlsEnabled);
    EXPECT_EQ(setup.window.enabled[control::kScrollRate], c.scrollControlsEnabled);
    // Only the tail of the calls is compared: a read may switch controls earlier on, but it has to
    // finish with these seven in this order.
    EXPECT_EQ(LastEnables(setup.window, kInputsUnlocked.size()), kInputsUnlocked);
    // Looks for an entry, not for a value: the read must neither enable nor disable this control,
    // even for the air/oxygen mixture of the first row.
    EXPECT_FALSE(setup.window.enabled.contains(control::kO2Percent));
    EXPECT_FALSE(setup.form.m_modified);
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
    EXPECT_TRUE(setup.window.messages.empty());
    // The 2 ms rate of the reads is undone: the instrument is as it was.
    EXPECT_EQ(setup.flowmeter.current(), c.settings);
}

// A flowmeter that sends each value line before its "OK" is read as one that sends "OK" first:
// the same form, the same commands, no word to the user.
TEST_P(ReadOfModel, ReadsTheSameWhenEachValueLineComesBeforeItsOk)
{
    const ModelCase& c = GetParam();
    sim::Options options = ModelOptions(c.model);
    options.faults.valueBeforeOk = true;
    SetupOnSimulator setup(options);
    setup.flowmeter.setCurrent(c.settings);

    setup.form.ReadSettings();

    EXPECT_EQ(setup.flowmeter.transcript(), c.transcript);
    EXPECT_EQ(setup.window.controls, c.form);
    EXPECT_TRUE(setup.window.messages.empty());
    EXPECT_EQ(setup.flowmeter.current(), c.settings);
}

const std::vector<std::string> kAllUnits{"Standard L/min", "Volumetric L/min", "Standard cm3/min",
                                         "Volumetric cm3/min"};

// In each row the transcript ends by restoring the rate of the settings: 100 goes back as SSR0100.
// The basis letter and the scale digit make the units text, so 'V' with 1 shows as Volumetric
// cm3/min and 'S' with 0 as Standard L/min. Gas M35 fills two boxes, the mixture's name and 35.
// Only the last row expects RDM, so the first two show no scroll rate although their settings hold
// a 1.
INSTANTIATE_TEST_SUITE_P(
    Models, ReadOfModel,
    ::testing::Values(
        ModelCase{
            "Series58",
            sim::Model::Series58,
            {250, 500, 150, -5, 'S', 0, "M35", "", 1},
            "?\r?\rRSR\rSSR0002\r" + kReadQueries + "SSR0250\r",
            {"Air/Oxygen Mixture", "Calibration Date:\r12/03/2025", "Standard L/min", "150", "250",
             "500", "-5", "Model Number:\r5826", "Serial Number:\r58-104233", "35", "", ""},
            {"Standard L/min", "Volumetric L/min"},
            false},
        ModelCase{"Series59",
                  sim::Model::Series59,
                  {100, 250, 200, 0, 'V', 1, "6", "", 1},
                  "?\r?\rRSR\rSSR0002\r" + kReadQueries + "SSR0100\r",
                  {"Nitrogen", "Calibration Date:\r04/11/2024", "Volumetric cm3/min", "200", "100",
                   "250", "0", "Model Number:\r5910", "Serial Number:\r59-208714", "", "", ""},
                  kAllUnits,
                  false},
        ModelCase{"Series597",
                  sim::Model::Series597,
                  {250, 500, 120, 10, 'S', 1, "8", "FTP", 4},
                  "?\r?\rRSR\rSSR0002\r" + kReadQueries + "RDM\rSSR0250\r",
                  {"Natural Gas", "Calibration Date:\r27/06/2025", "Standard cm3/min", "120", "250",
                   "500", "10", "Model Number:\r5975", "Serial Number:\r59-315620", "",
                   "Flow - Temperature - Pressure", "4"},
                  kAllUnits,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
    const char* name;
    std::string modeCode;
    int rate;
    bool modelNumberRefused;
    std::string mode, rateText;
    bool listEnabled, rateEnabled;
};
void PrintTo(const ScrollCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScrollControls : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollControls, FollowTheModelNumberAndTheModeRead)
{
    const ScrollCase& c = GetParam();
    SetupOnSimulator setup;  // a 597x
    sim::Settings settings = setup.flowmeter.current();
    settings.scrollMode = c.modeCode;
    settings.scrollRate = c.rate;
    setup.flowmeter.setCurrent(settings);
    // Without a model number the form cannot tell that this flowmeter has scroll modes, so it does
    // not ask for one and leaves both controls off.
    if (c.modelNumberRefused) setup.flowmeter.refuse("MN");

    setup.form.ReadSettings();

    EXPECT_EQ(setup.form.m_scrollMode, c.mode);
    EXPECT_EQ(setup.form.m_scrollRate, c.rateText);
    EXPECT_EQ(setup.window.enabled[control::kScrollModeList], c.listEnabled);
    EXPECT_EQ(setup.window.enabled[control::kScrollRate], c.rateEnabled);
    EXPECT_EQ(setup.flowmeter.transcript().find("RDM\r") != std::string::npos, c.listEnabled);
    if (c.modelNumberRefused) {
        EXPECT_EQ(setup.form.m_modelNumber, "Model Number:\r");
    }
}

// Mode T shows a single quantity, so its stored rate 3 is not displayed and the rate box is off;
// TPx pairs two, so 7 appears and the box is on. The third row holds FTP and 4, which must stay
// unseen because MN is refused.
INSTANTIATE_TEST_SUITE_P(Read, ScrollControls,
                         ::testing::Values(ScrollCase{"OneParameter", "T", 3, false,
                                                      "Temperature Only", "", true, false},
                                           ScrollCase{"TwoParameters", "TPx", 7, false,
                                                      "Temperature - Pressure", "7", true, true},
                                           ScrollCase{"ModelNumberUnknown", "FTP", 4, true, "", "",
                                                      false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Read, UnitsListLosesCm3WithoutScaleQueryAndRegainsItFromAFlowmeterThatHasIt)
{
    SetupOnSimulator setup(ModelOptions(sim::Model::Series58));
    sim::Settings settings = setup.flowmeter.current();
    settings.unitsBasis = 'V';
    setup.flowmeter.setCurrent(settings);
    setup.form.ReadSettings();
    EXPECT_EQ(setup.window.items(control::kUnitsList),
              (std::vector<std::string>{"Standard L/min", "Volumetric L/min"}));
    EXPECT_EQ(setup.window.controls.m_flowUnits, "Volumetric L/min");

    // Takes over the form's port while the first simulator is still alive, so the next reads reach
    // this one.
    SimulatorOnCom withCm3(ModelOptions(sim::Model::Series59));
    setup.form.ReadSettings();
    setup.form.ReadSettings();  // a second read adds nothing
    EXPECT_EQ(setup.window.items(control::kUnitsList), kAllUnits);
    EXPECT_EQ(setup.window.controls.m_flowUnits, "Standard cm3/min");
}

// Covers two ways a read ends up without a usable rate: RSR refused, or answered with 0.
struct UnknownRateCase {
    const char* name;
    bool rateQueryRefused;
    int rate;
    std::string shown;
};
void PrintTo(const UnknownRateCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadWithUnknownRate : public ::testing::TestWithParam<UnknownRateCase> {};

// With no usable rate there would be nothing to put back after the 2 ms rate, so the read must go
// through without a single SSR command.
TEST_P(ReadWithUnknownRate, LeavesTheSampleRateAlone)
{
    const UnknownRateCase& c = GetParam();
    SetupOnSimulator setup;
    sim::Settings settings = setup.flowmeter.current();
    settings.sampleRate = c.rate;
    setup.flowmeter.setCurrent(settings);
    if (c.rateQueryRefused) setup.flowmeter.refuse("RSR");

    setup.form.ReadSettings();

    EXPECT_EQ(setup.form.m_sampleRate, c.shown);
    EXPECT_EQ(setup.flowmeter.transcript().find("SSR"), std::string::npos);
    EXPECT_EQ(setup.flowmeter.current(), settings);
    EXPECT_EQ(setup.form.m_serialNumber, "Serial Number:\r59-315620");  // the read went on
}

// A refused query leaves the box empty although the flowmeter runs at 250; a rate of 0 is shown as
// 0 but is still not taken as one to restore.
INSTANTIATE_TEST_SUITE_P(Read, ReadWithUnknownRate,
                         ::testing::Values(UnknownRateCase{"QueryRefused", true, 250, ""},
                                           UnknownRateCase{"RateZero", false, 0, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that keeps handling input while the exchanges run (as one running them off its
// own thread does) may pass on edits and button presses meanwhile: none of them may start.
TEST(Read, EditsAndOperationsArrivingWhileTheReadRunsAreDropped)
{
    SetupOnSimulator setup;
    int reported = 0;
    // Runs in the middle of the outer read and calls back into the form. ReadSettings is among the
    // calls, so a form that did not drop it would start a read within a read, and from there could
    // reach this function again.
    setup.window.whileShowing = [&] {
        ++reported;
        setup.form.OnEditChanged();
        setup.form.OnGasPicked();
        setup.form.ReadSettings();
        setup.form.SendSettings();
        setup.form.RestoreDefaults();
    };

    setup.form.ReadSettings();

    // Without this check the test would pass even if the callback had never run.
    EXPECT_GT(reported, 0);
    EXPECT_FALSE(setup.form.m_modified);
    const auto& calls = setup.window.enableCalls;
    // Searches the whole log rather than the final state, so Send switched on for a moment and off
    // again also fails.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::pair{control::kSend, true}), 0);
    // The outer read accounts for one take and one port event; a second of either would mean that
    // a nested operation had started.
    EXPECT_EQ(setup.window.TakeCount(), 1);
    EXPECT_EQ(std::count(setup.window.events.begin(), setup.window.events.end(), "port"), 1);
    EXPECT_TRUE(setup.window.messages.empty());
}

}  // namespace
}  // namespace zqv::testing
