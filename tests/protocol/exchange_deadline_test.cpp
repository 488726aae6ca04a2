#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Exchange.h"
#include "serial/CommPort.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Stopwatch.h"

// Each of these waits out the 10-second deadline of an exchange.

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::AnswerAfterReceiving;
using testing::PortOverride;
using testing::PtyPair;
using testing::Stopwatch;

constexpr int kPort = 6;
// The deadline, plus the one read of up to 2010 ms that may be under way when it passes.
constexpr double kLongest = 10.0 + 2.01 + 1.5;

class Deadline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(port.OpenCommPort(2000, true), 0); }

    PtyPair pty;
    PortOverride mapping{kPort, pty.devicePath()};
    CommPort port{kPort, 38400};
};

TEST_F(Deadline, AnOkThatNeverEndsItsLineFailsTheCommand)
{
    auto peer = AnswerAfterReceiving(pty, 4, {{0ms, "OK"}});
    const Stopwatch watch;
    EXPECT_TRUE(SendCommand(port, "SUS\r"));
    EXPECT_GE(watch.seconds(), 9.9);
    EXPECT_LE(watch.seconds(), kLongest);
}

// Carriage returns keep coming, well within each read's time-out, so the line's last byte is
// what the exchange reads when the deadline has passed.
TEST_F(Deadline, ALineCompletedAfterTheDeadlineFailsThoughItIsGood)
{
    std::vector<testing::Chunk> chunks{{0ms, "OK"}};
    for (int i = 0; i < 6; ++i) chunks.push_back({1500ms, "\r"});
    chunks.push_back({1500ms, "\n"});  // about 10.5 s after the command
    auto peer = AnswerAfterReceiving(pty, 4, chunks);
    const Stopwatch watch;
    EXPECT_TRUE(SendCommand(port, "SUS\r"));
    EXPECT_GE(watch.seconds(), 10.0);
    EXPECT_LE(watch.seconds(), kLongest);
    EXPECT_EQ(peer.get(), "SUS\r");
}

// A lone "OK" or a lone value line is half an answer, whichever half it is: the query waits
// for the rest until its deadline and fails without a value.
TEST_F(Deadline, AQueryAnsweredByHalfItsReplyFailsWithAnEmptyReply)
{
    for (const char* half : {"OK\r\n", "0100\r\n"}) {
        SCOPED_TRACE(half);
        auto peer = AnswerAfterReceiving(pty, 4, {{0ms, half}});
        std::string reply = "left from before";
        const Stopwatch watch;
        EXPECT_TRUE(QueryCommand(port, "RSR\r", reply));
        EXPECT_EQ(reply, "");
        EXPECT_GE(watch.seconds(), 9.9);
        EXPECT_LE(watch.seconds(), kLongest);
        EXPECT_EQ(peer.get(), "RSR\r");
    }
}

}  // namespace
}  // namespace zqv
