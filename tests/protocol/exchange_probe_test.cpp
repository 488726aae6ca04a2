/*
 * Checks ProbeFlowmeter, which opens a numbered port, writes "?\r?\r" and returns true when it
 * found no flowmeter. A PortOverride points the port number at a pseudo-terminal, so it has to
 * exist before the probe runs. The far end is played by AnswerAfterReceiving or the simulator, and
 * a Stopwatch tells an answer judged early from one that waited out the read.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/Exchange.h"
#include "serial/CommPort.h"
#include "serial/posix/LineSpeed.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::AnswerAfterReceiving;
using testing::PortOverride;
using testing::PtyPair;
using testing::Stopwatch;

constexpr int kPort = 2;

struct ProbeCase {
    const char* name;
    std::string answer;
    bool found;
    bool fullWait;  // fewer than 12 bytes: judged only after the whole 2120 ms read
};

// googletest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProbeAnswers : public ::testing::TestWithParam<ProbeCase> {
protected:
    PtyPair pty;
    PortOverride mapping{kPort, pty.devicePath()};
};

// In "ABCDEFGHOK\r\nXY" bytes 9 to 12 are "OK\r\n", so the probe succeeds whatever follows; in
// "OK\r\nOK\r\nABCD" they are "ABCD", so the earlier OKs do not count.
TEST_P(ProbeAnswers, AreJudgedByTheLastFourOfAtMostTwelveBytes)
{
    const ProbeCase& c = GetParam();
    auto peer = AnswerAfterReceiving(pty, 4, {{0ms, c.answer}});
    const Stopwatch watch;
    const bool notFound = ProbeFlowmeter(kPort, 38400);
    const double seconds = watch.seconds();

    EXPECT_EQ(peer.get(), "?\r?\r");
    EXPECT_EQ(!notFound, c.found);
    if (c.fullWait) {
        EXPECT_GE(seconds, 1.9);
        EXPECT_LE(seconds, 3.5);
    } else {
        EXPECT_LT(seconds, 1.5) << "twelve bytes end the read";
    }
    CommPort after(kPort, 38400);
    EXPECT_EQ(after.OpenCommPort(2000, true), 0) << "the probe kept its port";
}

// The s suffix on the last two answers keeps what follows their zero byte, which a plain literal
// would lose on conversion to std::string. The names become part of the test names, so they must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Exchange, ProbeAnswers,
    ::testing::Values(
        ProbeCase{"OneOkLine", "OK\r\n", true, true},
        ProbeCase{"TwoOkLines", "OK\r\nOK\r\n", true, true},
        ProbeCase{"OkWithCarriageReturnOnly", "OK\r", false, true},
        ProbeCase{"LowerCaseOk", "ok\r\n", false, true}, ProbeCase{"Silence", "", false, true},
        ProbeCase{"TwelveBytesEndingInOk", "OK\r\nOK\r\nOK\r\n", true, false},
        ProbeCase{"TwelveBytesWithOkOnlyAmongTheFirstEight", "OK\r\nOK\r\nABCD", false, false},
        ProbeCase{"MoreThanTwelveBytesJudgedByNineToTwelve", "ABCDEFGHOK\r\nXY", true, false},
        ProbeCase{"ZeroByteEndsTheTextAfterOk", "OK\r\n\0ABCDEFG"s, true, false},
        ProbeCase{"ZeroByteEndsTheTextBeforeOk", "AB\0CDEOK\r\n\r\n"s, false, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST(Probe, APortThatCannotBeOpenedIsNotFoundAtOnce)
{
    PtyPair pty;
    {
        PortOverride missing(kPort, "/nonexistent/ttyZQV");
        const Stopwatch watch;
        EXPECT_TRUE(ProbeFlowmeter(kPort, 38400));
        EXPECT_LT(watch.seconds(), 0.5);
    }
    PortOverride mapping(kPort, pty.devicePath());
    CommPort holder(kPort, 38400);
    ASSERT_EQ(holder.OpenCommPort(2000, true), 0);
    // A good answer is sent ahead and the time limit is far below the 2120 ms read, so "not found"
    // has to come from the refused open.
    pty.send("OK\r\nOK\r\nOK\r\n");
    const Stopwatch watch;
    EXPECT_TRUE(ProbeFlowmeter(kPort, 38400));
    EXPECT_LT(watch.seconds(), 0.5);
    EXPECT_EQ(pty.receive(4, 200ms), "") << "the probe wrote to a port another holds";
}

TEST(Probe, OpensTheLineAtTheGivenBaud)
{
    PtyPair pty;
    PortOverride mapping(kPort, pty.devicePath());
    auto peer = AnswerAfterReceiving(pty, 4, {{0ms, "OK\r\nOK\r\nOK\r\n"}});
    EXPECT_FALSE(ProbeFlowmeter(kPort, 38400));
    // The pair's own descriptor of the device side still shows the speed after the probe has
    // closed its port.
    const auto speeds = ReadLineSpeeds(pty.deviceSideFd());
    ASSERT_TRUE(speeds.has_value());
    EXPECT_EQ(speeds->output, 38400u);
}

TEST(Probe, FindsTheSimulatedFlowmeterWithEitherAnswer)
{
    for (const bool twelveBytes : {true, false}) {
        SCOPED_TRACE(twelveBytes ? "twelve-byte answer" : "short answer");
        sim::Options options;
        options.twelveByteProbeAnswer = twelveBytes;
        sim::PtyFlowmeter meter(options);
        ASSERT_EQ(meter.failure(), "");
        PortOverride mapping(kPort, meter.devicePath());
        const Stopwatch watch;
        EXPECT_FALSE(ProbeFlowmeter(kPort, 38400));
        if (twelveBytes) {
            EXPECT_LT(watch.seconds(), 1.5);
        } else {
            EXPECT_GE(watch.seconds(), 1.9);
        }
        EXPECT_EQ(meter.transcript(), "?\r?\r");
    }
}

}  // namespace
}  // namespace zqv
