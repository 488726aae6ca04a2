// The three exchanges on Windows, against a simulated flowmeter behind a COM port.
#include <gtest/gtest.h>

#include <string>

#include "protocol/Exchange.h"
#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"
#include "serial/CommPort.h"
#include "tests/support/ComSimulator.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using testing::SimulatorComPort;
using testing::Stopwatch;

class ExchangesOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SimulatorComPort() == 0) GTEST_SKIP() << testing::kNoSimulator;
    }
};

TEST_F(ExchangesOnSimulator, ProbeFindsTheFlowmeterAfterWaitingOutItsShortAnswer)
{
    const Stopwatch watch;
    EXPECT_FALSE(ProbeFlowmeter(SimulatorComPort(), 38400));
    // The instrument answers with 8 bytes of the 12 asked for: the read runs to 2120 ms.
    EXPECT_GE(watch.seconds(), 1.9);
    EXPECT_LE(watch.seconds(), 3.6);
}

TEST(Exchanges, ProbeOfAPortWithoutADeviceFindsNothingAtOnce)
{
    const Stopwatch watch;
    EXPECT_TRUE(ProbeFlowmeter(99, 38400));
    EXPECT_LT(watch.seconds(), 1.5);
}

TEST_F(ExchangesOnSimulator, QueriesHandBackTheValueAndCommandsAreAcknowledged)
{
    CommPort port(SimulatorComPort(), 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();

    std::string rate;
    ASSERT_FALSE(QueryCommand(port, query::kSampleRate, rate));
    ASSERT_FALSE(rate.empty());
    EXPECT_EQ(rate.find_first_not_of("0123456789"), std::string::npos) << rate;

    // Setting the rate it has changes nothing on the instrument.
    EXPECT_FALSE(SendCommand(port, SampleRateCommand(std::stoi(rate))));

    std::string model;
    EXPECT_FALSE(QueryCommand(port, query::kModelNumber, model));
    EXPECT_EQ(model, "5975");
}

TEST_F(ExchangesOnSimulator, RefusalsFailTheExchangeWithAnEmptyReply)
{
    CommPort port(SimulatorComPort(), 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();

    std::string reply = "left over";
    EXPECT_TRUE(QueryCommand(port, "XYZ\r", reply));  // unknown: ERR01
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(SendCommand(port, "SSR5000\r"));  // out of range: ERR03
    // The refusals left nothing behind for the next exchange.
    EXPECT_FALSE(QueryCommand(port, query::kSerialNumber, reply));
    EXPECT_EQ(reply, "59-315620");
}

}  // namespace
}  // namespace zqv
