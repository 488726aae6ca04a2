#include <gtest/gtest.h>

#include <string>
#include <termios.h>
#include <thread>

#include "protocol/Exchange.h"
#include "protocol/Queries.h"
#include "serial/CommPort.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::AnswerAfterReceiving;
using testing::PortOverride;
using testing::PtyPair;
using testing::Stopwatch;

constexpr int kPort = 4;

// The far end's reply is queued before the exchange starts: nothing between the open and the
// exchange throws input away, so it is read after the command has been written.
class Exchanges : public ::testing::Test {
protected:
    void reopen()
    {
        port.CloseCommPort();
        ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    }

    PtyPair pty;
    PortOverride mapping{kPort, pty.devicePath()};
    CommPort port{kPort, 38400};
};

// Only "OK" acknowledges and only an error line refuses; anything else leaves it unclear
// whether the command took effect. A refusal hands back its error line as the flowmeter
// worded it.
TEST_F(Exchanges, ACommandIsJudgedByItsFirstReplyLine)
{
    using enum CommandReply;
    struct Case {
        const char* reply;
        CommandReply judged;
        const char* errorLine = "";
    };
    const Case cases[] = {
        {"OK\r\n", Acknowledged},
        {"\nOK\r", Acknowledged},
        {"O\rK\n", Acknowledged},
        {"OK\r\r\n", Acknowledged},
        {"ERR03\r\n", Refused, "ERR03"},
        {"ERR\r\n", Refused, "ERR"},
        {"ERR05 not now\r\nOK\r\n", Refused, "ERR05 not now"},
        {"ok\r\n", Unclear},
        {"OK \r\n", Unclear},
        {"\r\n", Unclear},
        {"0100\r\nOK\r\n", Unclear},
        {"RR03\r\n", Unclear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.reply)));
        reopen();
        pty.send(c.reply);
        std::string errorLine = "left from before";
        EXPECT_EQ(ExchangeCommand(port, "SUS\r", kExchangeDeadlineMs, &errorLine), c.judged);
        EXPECT_EQ(errorLine, c.errorLine);
        EXPECT_EQ(pty.receive(4, 2s), "SUS\r");
    }
}

TEST_F(Exchanges, LinesLeftOverAreReadByTheNextExchange)
{
    reopen();
    pty.send("0100\r\nOK\r\nOK\r\n0250\r\n");
    EXPECT_TRUE(SendCommand(port, "SUS\r")) << "only the first line counts";
    EXPECT_FALSE(SendCommand(port, "SUS\r"));
    std::string reply;
    EXPECT_FALSE(QueryCommand(port, "RSR\r", reply));
    EXPECT_EQ(reply, "0250");
}

TEST_F(Exchanges, QueryHandsBackTheLastLineOnceOkAndAValueHaveCome)
{
    struct Case {
        const char* reply;
        bool failed;
        const char* text;
    };
    const Case cases[] = {
        {"OK\r\n0100\r\n", false, "0100"},
        {"0100\r\nOK\r\n", false, "OK"},
        {"\nOK\r\n0100\r", false, "0100"},
        {"OK\r\n\r\n", false, ""},
        {"OK\r\nOK\r\n0100\r\n", false, "0100"},
        {"0100\r\n0200\r\nOK\r\n", false, "OK"},
        {"OK\r\n0x\x01\xff\r\n", false, "0x\x01\xff"},
        {"ERR03\r\n", true, ""},
        {"OK\r\nERR03\r\n", true, ""},
        {"0100\r\nERR\r\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.reply)));
        reopen();
        pty.send(c.reply);
        std::string reply = "left from before";
        EXPECT_EQ(QueryCommand(port, "RSR\r", reply), c.failed);
        EXPECT_EQ(reply, c.text);
        EXPECT_EQ(pty.receive(4, 2s), "RSR\r");
    }
}

TEST_F(Exchanges, RepliesThatTrickleInAreAssembled)
{
    reopen();
    auto peer = AnswerAfterReceiving(
        pty, 4, {{50ms, "O"}, {300ms, "K"}, {300ms, "\r"}, {300ms, "\n01"}, {300ms, "00\r\n"}});
    std::string reply;
    EXPECT_FALSE(QueryCommand(port, "RSR\r", reply));
    EXPECT_EQ(reply, "0100");
    EXPECT_EQ(peer.get(), "RSR\r");
}

TEST_F(Exchanges, ACommandOfSixtyThreeCharactersIsWrittenWhole)
{
    reopen();
    const std::string command = std::string(62, 'A') + "\r";
    pty.send("OK\r\n");
    EXPECT_FALSE(SendCommand(port, command));
    EXPECT_EQ(pty.receive(command.size() + 1, 1s), command);
}

// A Linux terminal starts with XON/XOFF on. A stray 0x13 in a reply must reach the reply's
// text like any other byte, and must not stop the commands that follow.
TEST_F(Exchanges, AStrayXoffInAReplyStopsNothing)
{
    termios t{};
    ASSERT_EQ(tcgetattr(pty.deviceSideFd(), &t), 0);
    t.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(tcsetattr(pty.deviceSideFd(), TCSANOW, &t), 0);
    reopen();

    pty.send("OK\x13\r\n");
    EXPECT_TRUE(SendCommand(port, "SUS\r")) << "the 0x13 is part of the line";
    pty.send("OK\r\n");
    const Stopwatch watch;
    EXPECT_FALSE(SendCommand(port, "SAVE\r"));
    EXPECT_LT(watch.seconds(), 1.5) << "the write waited for a flow-control resume";
    EXPECT_EQ(pty.receive(9, 2s), "SUS\rSAVE\r");
}

TEST(ExchangesOnADyingLine, AHangUpInTheMiddleOfAReplyEndsTheExchangeAtOnce)
{
    for (const bool query : {false, true}) {
        SCOPED_TRACE(query ? "query" : "command");
        PtyPair pty;
        PortOverride mapping(kPort, pty.devicePath());
        CommPort port(kPort, 38400);
        ASSERT_EQ(port.OpenCommPort(2000, true), 0);
        pty.send(query ? "OK\r\n01" : "O");
        std::thread hangUp([&] {
            std::this_thread::sleep_for(300ms);
            pty.hangUp();
        });
        std::string reply = "left from before";
        const Stopwatch watch;
        const bool failed = query ? QueryCommand(port, "RSR\r", reply) : SendCommand(port, "SUS\r");
        const double seconds = watch.seconds();
        hangUp.join();
        EXPECT_TRUE(failed);
        EXPECT_LT(seconds, 1.5);
        EXPECT_EQ(port.errorText(), "ReadFile failed in ReadCommPort");
        if (query) {
            EXPECT_EQ(reply, "");
        }
    }
}

TEST_F(Exchanges, AFailedWriteEndsTheExchangeWithAnEmptyReply)
{
    reopen();
    pty.hangUp();
    std::string reply = "left from before";
    const Stopwatch watch;
    EXPECT_TRUE(QueryCommand(port, "RSR\r", reply));
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(SendCommand(port, "SUS\r"));
    EXPECT_EQ(port.errorText(), "WriteFile failed in WriteCommPort");
    EXPECT_LT(watch.seconds(), 1.0);
}

TEST(ExchangesWithTheSimulator, QueryAndCommandRoundTrip)
{
    sim::Options options;
    options.faults.lineFeedFirst = true;
    options.faults.splitReplies = true;
    sim::PtyFlowmeter meter(options);
    ASSERT_EQ(meter.failure(), "");
    meter.setIdentity({"123456", "5972", "01/02/2024"});
    PortOverride mapping(kPort, meter.devicePath());
    CommPort port(kPort, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);

    std::string reply;
    EXPECT_FALSE(QueryCommand(port, query::kSerialNumber, reply));
    EXPECT_EQ(reply, "123456");
    EXPECT_FALSE(QueryCommand(port, query::kModelNumber, reply));
    EXPECT_EQ(reply, "5972");
    EXPECT_FALSE(SendCommand(port, "SUS\r"));
    EXPECT_TRUE(SendCommand(port, "NOSUCH\r"));
    EXPECT_EQ(meter.transcript(), "SN\rMN\rSUS\rNOSUCH\r");
}

}  // namespace
}  // namespace zqv
