/*
 * Runs real exchanges between a CommPort and a simulated flowmeter, one model at a time. Start()
 * sets up the simulator and opens the port, and has to come before any other helper, as both
 * pointers are null until then. Accepted() sends a command, while Ask() and QueryFails() read back
 * through the same port; Sim() gives the instrument's own state, so that a reply can be checked
 * against what was really stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "protocol/Exchange.h"
#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "serial/CommPort.h"
#include "tests/support/SimulatorOnCom.h"

// Every command the builders produce goes to the simulated instrument over a pseudo-terminal,
// and what it then answers is decoded again, so the builders, the decoders and the simulator
// cannot drift apart.

namespace zqv {
namespace {

constexpr int kPort = 1;

class SimRoundTrip : public ::testing::Test {
protected:
    // Called from the test body because each test picks its model. A failed ASSERT here leaves
    // only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Start(sim::Model model)
    {
        // The simulator comes first: the port number has to lead to its pseudo-terminal by the
        // time the port is opened.
        m_sim = std::make_unique<testing::SimulatorOnCom>(testing::ModelOptions(model), kPort);
        m_port = std::make_unique<CommPort>(kPort, 38400);
        ASSERT_EQ(m_port->OpenCommPort(2000, true), 0) << m_port->errorText();
    }

    // Takes things down in reverse, closing the port before the terminal behind it goes. Resetting
    // an empty pointer does nothing, so a second call from TearDown() is harmless.
    void Stop()
    {
        m_port.reset();
        m_sim.reset();
    }

    void TearDown() override { Stop(); }

    // True when the instrument took the command.
    bool Accepted(std::string_view command) { return !SendCommand(*m_port, command); }

    // For queries that must succeed. A failure is recorded but does not end the test, since ASSERT
    // cannot be used in a function that returns a value; the caller then goes on with the reply as
    // it was left.
    std::string Ask(std::string_view query)
    {
        std::string reply;
        EXPECT_FALSE(QueryCommand(*m_port, query, reply)) << query;
        return reply;
    }

    // True when the query failed; its reply is then empty.
    bool QueryFails(std::string_view query)
    {
        // Starting from a non-empty text shows that a failed query clears the reply instead of
        // leaving it alone.
        std::string reply = "unchanged";
        const bool failed = QueryCommand(*m_port, query, reply);
        EXPECT_EQ(failed, reply.empty()) << query << " gave \"" << reply << '"';
        return failed;
    }

    sim::PtyFlowmeter& Sim() { return m_sim->flowmeter; }

    // Declared before m_port, so that implicit destruction too would close the port first.
    std::unique_ptr<testing::SimulatorOnCom> m_sim;
    std::unique_ptr<CommPort> m_port;
};

TEST_F(SimRoundTrip, NumbersAreTakenWithinRangeAndRefusedBeyondIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(sim::Model::Series597));
    struct Case {
        std::function<std::string(int)> build;
        std::string_view query;
        // Names the setting that the row's command changes, so one loop can read any of them from
        // the simulator.
        int sim::Settings::*field;
        int value;
        bool accepted;
    };
    // Settings carry over from row to row, and several refused values lie just past an accepted
    // one: 49 against 50, -101 against -100.
    const Case cases[] = {
        {SampleRateCommand, query::kSampleRate, &sim::Settings::sampleRate, 2, true},
        {SampleRateCommand, query::kSampleRate, &sim::Settings::sampleRate, 1000, true},
        {SampleRateCommand, query::kSampleRate, &sim::Settings::sampleRate, 12000, false},
        {SampleRateCommand, query::kSampleRate, &sim::Settings::sampleRate, 0, false},
        {DisplayUpdateRateCommand, query::kDisplayUpdateRate, &sim::Settings::displayUpdateRate, 50,
         true},
        {DisplayUpdateRateCommand, query::kDisplayUpdateRate, &sim::Settings::displayUpdateRate,
         5000, true},
        {DisplayUpdateRateCommand, query::kDisplayUpdateRate, &sim::Settings::displayUpdateRate, 49,
         false},
        {AnalogSpanCommand, query::kAnalogSpan, &sim::Settings::analogSpan, 5, true},
        {AnalogSpanCommand, query::kAnalogSpan, &sim::Settings::analogSpan, 1500, false},
        {AnalogZeroCommand, query::kAnalogZero, &sim::Settings::analogZero, -5, true},
        {AnalogZeroCommand, query::kAnalogZero, &sim::Settings::analogZero, -100, true},
        {AnalogZeroCommand, query::kAnalogZero, &sim::Settings::analogZero, 50, true},
        {AnalogZeroCommand, query::kAnalogZero, &sim::Settings::analogZero, -101, false},
    };
    for (const auto& c : cases) {
        const std::string command = c.build(c.value);
        // Read before sending, because a refused command must leave the old value. For 12000 the
        // row before has set 1000, so before and now are both 1000 and the query answers "1000".
        const int before = Sim().current().*c.field;
        EXPECT_EQ(Accepted(command), c.accepted) << command;
        const int now = Sim().current().*c.field;
        EXPECT_EQ(now, c.accepted ? c.value : before) << command;
        // The instrument answers without padding: 50 goes out as "0050" and comes back as "50".
        EXPECT_EQ(Ask(c.query), std::to_string(now)) << command;
    }
    // The table left the sample rate at 1000, so reading 2 shows that the constant took effect.
    EXPECT_TRUE(Accepted(command::kSampleRate2ms));
    EXPECT_EQ(Sim().current().sampleRate, 2);
}

TEST_F(SimRoundTrip, EveryUnitsNameIsSetAndReadBack)
{
    ASSERT_NO_FATAL_FAILURE(Start(sim::Model::Series597));
    for (std::string_view units : kFlowUnitsNames) {
        const auto commands = UnitsCommandsFor(units);
        ASSERT_TRUE(commands.has_value()) << units;
        EXPECT_TRUE(Accepted(commands->basis)) << units;
        EXPECT_TRUE(Accepted(commands->scale)) << units;
        EXPECT_EQ(DecodeFlowUnits(Ask(query::kUnitsBasis), Ask(query::kUnitsScale)), units);
    }
}

TEST_F(SimRoundTrip, AFlowmeterWithoutCm3UnitsRefusesThemAndReadsAsLitres)
{
    ASSERT_NO_FATAL_FAILURE(Start(sim::Model::Series58));
    const auto commands = UnitsCommandsFor(kVolumetricCm3);
    ASSERT_TRUE(commands.has_value());
    // The two halves stand alone: the basis stays volumetric although the scale is refused next,
    // and the units then read as volumetric litres.
    EXPECT_TRUE(Accepted(commands->basis));
    EXPECT_FALSE(Accepted(commands->scale));
    // A failed RDU is read as the litres scale.
    EXPECT_TRUE(QueryFails(query::kUnitsScale));
    EXPECT_EQ(DecodeFlowUnits(Ask(query::kUnitsBasis), "0"), kVolumetricLitres);
}

TEST_F(SimRoundTrip, EveryGasNameIsSetAndReadBack)
{
    // The series with air/oxygen mixtures.
    ASSERT_NO_FATAL_FAILURE(Start(sim::Model::Series58));
    for (std::string_view gas : kGasNames) {
        const auto command = GasCommandFor(gas, 35);
        ASSERT_TRUE(command.has_value()) << gas;
        EXPECT_TRUE(Accepted(*command)) << *command;
        const DecodedGas decoded = DecodeGas(Ask(query::kGas));
        EXPECT_EQ(decoded.gas, gas);
        EXPECT_EQ(decoded.o2Percent, gas == kAirOxygenMixture ? "35" : "");
    }
    struct Case {
        int percent;
        bool accepted;
    };
    // The accepted percentages come first, with 99 last of them, so the check after the loop also
    // shows that the refused 20 and 5 changed nothing.
    for (const Case c : {Case{21, true}, Case{99, true}, Case{20, false}, Case{5, false}}) {
        const auto command = GasCommandFor(kAirOxygenMixture, c.percent);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(Accepted(*command), c.accepted) << *command;
    }
    EXPECT_EQ(DecodeGas(Ask(query::kGas)).o2Percent, "99");
}

TEST_F(SimRoundTrip, EveryScrollModeIsSetAndReadBack)
{
    ASSERT_NO_FATAL_FAILURE(Start(sim::Model::Series597));
    for (std::string_view mode : kScrollModeNames) {
        // 1 and 9 are the ends of the accepted range; 0 and 10 are refused further down.
        for (int rate : {1, 9}) {
            const std::string command = ScrollModeCommandFor(mode, rate);
            EXPECT_TRUE(Accepted(command)) << command;
            const DecodedScrollMode decoded = DecodeScrollMode(Ask(query::kScrollMode));
            EXPECT_EQ(decoded.mode, mode) << command;
            EXPECT_EQ(decoded.rate, decoded.rateApplies ? std::to_string(rate) : "") << command;
        }
    }
    const std::string command = ScrollModeCommandFor("Flow - Temperature - Pressure", 4);
    EXPECT_EQ(command, "SDMFTP4\r");
    EXPECT_TRUE(Accepted(command));
    const DecodedScrollMode decoded = DecodeScrollMode(Ask(query::kScrollMode));
    EXPECT_EQ(decoded.mode, "Flow - Temperature - Pressure");
    EXPECT_EQ(decoded.rate, "4");
    EXPECT_TRUE(decoded.rateApplies);
    // The scroll rate is the instrument's to range-check.
    EXPECT_FALSE(Accepted(ScrollModeCommandFor("Flow - Temperature", 0)));
    EXPECT_FALSE(Accepted(ScrollModeCommandFor("Flow - Temperature", 10)));
    // The refused commands asked for a different mode, so finding the three-parameter one still
    // set shows that no part of them was applied.
    EXPECT_EQ(DecodeScrollMode(Ask(query::kScrollMode)).mode, "Flow - Temperature - Pressure");
}

TEST_F(SimRoundTrip, SaveKeepsTheSettingsAndDefaultRestoresTheFactoryOnes)
{
    ASSERT_NO_FATAL_FAILURE(Start(sim::Model::Series597));
    // A copy, taken before any command, to compare with after the reset.
    const sim::Settings factory = Sim().current();
    // If the factory rate were 500 as well, the checks below could not tell a restored setting
    // from a saved one.
    ASSERT_NE(factory.sampleRate, 500);

    EXPECT_TRUE(Accepted(SampleRateCommand(500)));
    EXPECT_TRUE(Accepted(command::kSave));
    EXPECT_EQ(Sim().saved().sampleRate, 500);

    // Resets the current settings only; the saved ones keep the 500.
    EXPECT_TRUE(Accepted(command::kDefault));
    EXPECT_EQ(Sim().current(), factory);
    EXPECT_EQ(Ask(query::kSampleRate), std::to_string(factory.sampleRate));
    EXPECT_EQ(Sim().saved().sampleRate, 500);  // until the next SAVE
}

// What each model answers straight after power-up decodes to texts of the form's lists.
TEST_F(SimRoundTrip, EveryAnsweredQueryDecodesToAFormText)
{
    struct Case {
        sim::Model model;
        bool hasCm3Units;
        bool hasScrollModes;
    };
    const Case cases[] = {
        {sim::Model::Series58, false, false},
        {sim::Model::Series59, true, false},
        {sim::Model::Series597, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(c.model)));
        ASSERT_NO_FATAL_FAILURE(Start(c.model));
        for (std::string_view q :
             {query::kSampleRate, query::kSerialNumber, query::kCalDate, query::kDisplayUpdateRate,
              query::kAnalogSpan, query::kAnalogZero}) {
            EXPECT_FALSE(Ask(q).empty()) << q;
        }
        EXPECT_EQ(HasScrollModes(Ask(query::kModelNumber)), c.hasScrollModes);

        const std::string basis = Ask(query::kUnitsBasis);
        std::string scale;
        // Called directly rather than through Ask(), because failure is the right result for the
        // model without cm3 units. QueryCommand returns true on failure, hence the negation.
        EXPECT_EQ(QueryCommand(*m_port, query::kUnitsScale, scale), !c.hasCm3Units);
        // A failed query leaves scale empty, and "0", the litres scale, takes its place.
        EXPECT_FALSE(DecodeFlowUnits(basis, scale.empty() ? "0" : scale).empty()) << basis << scale;

        EXPECT_FALSE(DecodeGas(Ask(query::kGas)).gas.empty());

        if (c.hasScrollModes) {
            EXPECT_FALSE(DecodeScrollMode(Ask(query::kScrollMode)).mode.empty());
        } else {
            EXPECT_TRUE(QueryFails(query::kScrollMode));
        }
        // Needed before the next Start(): make_unique would build the new simulator on the same
        // port number while the old one and its open port still existed.
        Stop();
    }
}

}  // namespace
}  // namespace zqv
