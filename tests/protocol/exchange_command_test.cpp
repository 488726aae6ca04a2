#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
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

// Waits until bytes sent by the far end have reached the device's input queue.
void AwaitInput(const PtyPair& pty)
{
    pollfd watch{pty.deviceSideFd(), POLLIN, 0};
    ASSERT_EQ(poll(&watch, 1, 2000), 1);
}

// The far end answers once it has received the command: input that came before the command
// was written is dropped.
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
        auto peer = AnswerAfterReceiving(pty, 4, {{0ms, c.reply}});
        std::string errorLine = "left from before";
        EXPECT_EQ(ExchangeCommand(port, "SUS\r", kExchangeDeadlineMs, &errorLine), c.judged);
        EXPECT_EQ(errorLine, c.errorLine);
        EXPECT_EQ(peer.get(), "SUS\r");
    }
}

// Lines that come after an exchange has ended, left over from its answer or too late for
// it, are dropped before the next command goes out: the wire traffic is the same, but a stale
// "OK" acknowledges nothing.
TEST_F(Exchanges, NoReplyLeftOverOrLateAnswersTheNextCommand)
{
    // Short read time-outs, so that each exchange given up on ends soon.
    port.CloseCommPort();
    ASSERT_EQ(port.OpenCommPort(100, true), 0);
    constexpr int kShortDeadlineMs = 300;

    auto leftOver = AnswerAfterReceiving(pty, 4, {{0ms, "0100\r\nOK\r\n"}});
    EXPECT_EQ(ExchangeCommand(port, "SUS\r"), CommandReply::Unclear)
        << "only the first line counts";
    EXPECT_EQ(leftOver.get(), "SUS\r");
    AwaitInput(pty);
    EXPECT_EQ(ExchangeCommand(port, "SAVE\r", kShortDeadlineMs), CommandReply::Unclear);
    EXPECT_EQ(pty.receive(5, 2s), "SAVE\r");

    auto late = AnswerAfterReceiving(pty, 8, {{800ms, "OK\r\n"}});
    EXPECT_EQ(ExchangeCommand(port, "SSR0250\r", kShortDeadlineMs), CommandReply::Unclear);
    EXPECT_EQ(late.get(), "SSR0250\r");
    AwaitInput(pty);
    EXPECT_EQ(ExchangeCommand(port, "SAVE\r", kShortDeadlineMs), CommandReply::Unclear)
        << "the late OK was taken for the save's";
    std::string reply = "left from before";
    auto answered = AnswerAfterReceiving(pty, 9, {{0ms, "OK\r\n0250\r\n"}});
    EXPECT_FALSE(QueryCommand(port, "RSR\r", reply));
    EXPECT_EQ(reply, "0250");
    EXPECT_EQ(answered.get(), "SAVE\rRSR\r") << "every command went out as before";
}

// A device that sends without end is not read into memory for the whole deadline.
TEST_F(Exchanges, AnEndlessReplyLineEndsTheExchangeAtOnce)
{
    reopen();
    for (const bool query : {false, true}) {
        SCOPED_TRACE(query ? "query" : "command");
        std::atomic<bool> flooding = true;
        std::atomic<bool> stopped = false;
        std::thread flood([&] {
            const std::string noise(64, 'x');
            while (flooding) {
                pty.send(noise);
                std::this_thread::sleep_for(1ms);
            }
            stopped = true;
        });
        std::string reply = "left from before";
        const Stopwatch watch;
        const bool failed = query ? QueryCommand(port, "RSR\r", reply) : SendCommand(port, "SUS\r");
        const double seconds = watch.seconds();
        flooding = false;
        // A send waiting for room in the full line gets it.
        while (!stopped) {
            tcflush(pty.deviceSideFd(), TCIFLUSH);
            std::this_thread::sleep_for(1ms);
        }
        flood.join();
        EXPECT_TRUE(failed);
        EXPECT_EQ(reply, query ? "" : "left from before");
        EXPECT_LT(seconds, 3.0) << "the line was read until the deadline";
        EXPECT_FALSE(port.lineLost());
        reopen();
    }
}

// The reply is the value line, whichever order it and its "OK" come in; "OK" is never a value.
// An error line anywhere is a refusal, and a reply that holds two "OK" lines or two values
// answers nothing: it ends at once, without a value, as no answer (not a refusal).
TEST_F(Exchanges, QueryHandsBackTheValueLineInEitherOrder)
{
    struct Case {
        const char* reply;
        bool failed;
        const char* text;
        const char* errorLine = "left from before";
    };
    const Case cases[] = {
        {"OK\r\n0100\r\n", false, "0100"},
        {"0100\r\nOK\r\n", false, "0100"},
        {"\nOK\r\n0100\r", false, "0100"},
        {"\n0100\rOK\r\n", false, "0100"},
        {"OK\r\n\r\n", false, ""},
        {"\r\nOK\r\n", false, ""},
        {"OK\r\n0x\x01\xff\r\n", false, "0x\x01\xff"},
        {"ok\r\nOK\r\n", false, "ok"},
        {"ERR03\r\n", true, "", "ERR03"},
        {"OK\r\nERR03\r\n", true, "", "ERR03"},
        {"0100\r\nERR\r\n", true, "", "ERR"},
        {"ERR07\r\nOK\r\n0100\r\n", true, "", "ERR07"},
        {"0100\r\n0200\r\nOK\r\n", true, ""},
        {"OK\r\nOK\r\n0100\r\n", true, ""},
        {"OK\r\nOK\r\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.reply)));
        reopen();
        auto peer = AnswerAfterReceiving(pty, 4, {{0ms, c.reply}});
        std::string reply = "left from before";
        std::string errorLine = "left from before";
        const Stopwatch watch;
        EXPECT_EQ(QueryCommand(port, "RSR\r", reply, &errorLine), c.failed);
        EXPECT_LT(watch.seconds(), 3.0) << "the reply was judged only at the deadline";
        EXPECT_EQ(reply, c.text);
        EXPECT_EQ(errorLine, c.errorLine);
        EXPECT_EQ(peer.get(), "RSR\r");
    }
}

// The longest line a reply may hold is still a value; one byte more ends the exchange.
TEST_F(Exchanges, AReplyLineOfTheLongestLengthIsTakenAndOneByteMoreIsNot)
{
    for (const std::size_t length : {kLongestReplyLine, kLongestReplyLine + 1}) {
        SCOPED_TRACE(length);
        reopen();
        const std::string value(length, '7');
        auto peer = AnswerAfterReceiving(pty, 4, {{0ms, "OK\r\n" + value + "\r\n"}});
        std::string reply;
        const bool failed = QueryCommand(port, "RSR\r", reply);
        EXPECT_EQ(failed, length > kLongestReplyLine);
        EXPECT_EQ(reply, failed ? "" : value);
        EXPECT_EQ(peer.get(), "RSR\r");
    }
}

// A line that never stops sending: a flood of "OK" lines answers no query, which ends at once
// without a value; a reply line that never ends (carriage returns alone) is ended by the
// cancel at once, though every read finds bytes waiting.
TEST_F(Exchanges, ALineThatNeverStopsSendingEndsTheExchangeOrIsCancelled)
{
    CancelSignal cancel;
    port.WatchCancel(cancel.token());
    struct Case {
        const char* flood;
        bool query;
        bool cancelled;
    };
    for (const Case& c :
         {Case{"OK\r\n", true, false}, Case{"\r", true, true}, Case{"\r", false, true}}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.flood)) + (c.query ? " query" : ""));
        cancel.Clear();
        reopen();
        testing::Flood flood(pty, c.flood);
        std::thread raise([&] {
            std::this_thread::sleep_for(300ms);
            if (c.cancelled) cancel.Raise();
        });
        std::string reply = "left from before";
        const Stopwatch watch;
        const bool failed = c.query ? QueryCommand(port, "RSR\r", reply)
                                    : ExchangeCommand(port, "SUS\r") != CommandReply::Acknowledged;
        const double seconds = watch.seconds();
        raise.join();
        EXPECT_TRUE(failed);
        EXPECT_EQ(reply, c.query ? "" : "left from before");
        EXPECT_LT(seconds, 2.0) << "the exchange went on until its deadline";
        EXPECT_FALSE(port.lineLost());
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
    auto peer = AnswerAfterReceiving(pty, command.size(), {{0ms, "OK\r\n"}});
    EXPECT_FALSE(SendCommand(port, command));
    EXPECT_EQ(peer.get(), command);
    EXPECT_EQ(pty.receive(1, 200ms), "") << "nothing was added to it";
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

    auto first = AnswerAfterReceiving(pty, 4, {{0ms, "OK\x13\r\n"}});
    EXPECT_TRUE(SendCommand(port, "SUS\r")) << "the 0x13 is part of the line";
    EXPECT_EQ(first.get(), "SUS\r");
    auto second = AnswerAfterReceiving(pty, 5, {{0ms, "OK\r\n"}});
    const Stopwatch watch;
    EXPECT_FALSE(SendCommand(port, "SAVE\r"));
    EXPECT_LT(watch.seconds(), 1.5) << "the write waited for a flow-control resume";
    EXPECT_EQ(second.get(), "SAVE\r");
}

TEST(ExchangesOnADyingLine, AHangUpInTheMiddleOfAReplyEndsTheExchangeAtOnce)
{
    for (const bool query : {false, true}) {
        SCOPED_TRACE(query ? "query" : "command");
        PtyPair pty;
        PortOverride mapping(kPort, pty.devicePath());
        CommPort port(kPort, 38400);
        ASSERT_EQ(port.OpenCommPort(2000, true), 0);
        auto peer = AnswerAfterReceiving(pty, 4, {{0ms, query ? "OK\r\n01" : "O"}});
        std::thread hangUp([&] {
            peer.wait();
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
        EXPECT_TRUE(port.lineLost());
        if (query) {
            EXPECT_EQ(reply, "");
        }
    }
}

// Every exchange on a line that is gone fails at once, and none waits out a deadline.
TEST_F(Exchanges, ExchangesOnALostLineFailAtOnceWithAnEmptyReply)
{
    reopen();
    pty.hangUp();
    std::string reply = "left from before";
    const Stopwatch watch;
    EXPECT_TRUE(QueryCommand(port, "RSR\r", reply));
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(port.lineLost());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ExchangeCommand(port, "SUS\r"), CommandReply::Unclear);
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
