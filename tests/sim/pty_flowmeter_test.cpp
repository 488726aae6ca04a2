/*
 * Runs the simulated meter inside the test process and talks to it through its terminal device, as
 * a client would. The meter comes first, since the client end opens the path it reports. Commands
 * and replies pass through the device, while the meter object gives access to the bytes received
 * and the settings, and can change faults or hang up in mid-conversation. After a reply, a short
 * read of one more byte checks that nothing follows it.
 */
#include "sim/PtyFlowmeter.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "ProgramSide.h"

namespace zqv::sim {
namespace {

using namespace std::chrono_literals;
using testing::ProgramSide;
using Clock = std::chrono::steady_clock;

// The other options keep their defaults, among them the twelve-byte probe answer, which is on here
// although the command line leaves it off.
Options WithFaults(Faults faults)
{
    Options options;
    options.faults = faults;
    return options;
}

TEST(PtyFlowmeter, AnswersThroughTheDeviceAndKeepsEveryByteInTheTranscript)
{
    PtyFlowmeter meter;
    ASSERT_FALSE(meter.devicePath().empty()) << meter.failure();
    ProgramSide line(meter.devicePath());
    ASSERT_TRUE(line.isOpen());

    ASSERT_TRUE(line.write("?\r?\r"));
    EXPECT_EQ(line.read(12, 2s), "\r\nOK\r\n\r\nOK\r\n");
    ASSERT_TRUE(line.write("SSR0002\r\nRSR\r"));
    // The "\n" after the first command is not answered as a command of its own: 4 bytes
    // acknowledge the setting and 7 answer the query. The transcript still holds it.
    EXPECT_EQ(line.read(11, 2s), "OK\r\nOK\r\n2\r\n");
    EXPECT_EQ(meter.transcript(), "?\r?\rSSR0002\r\nRSR\r");
    EXPECT_EQ(meter.current().sampleRate, 2);

    EXPECT_EQ(meter.takeTranscript(), "?\r?\rSSR0002\r\nRSR\r");
    EXPECT_EQ(meter.transcript(), "");
}

TEST(PtyFlowmeter, KeepsServingWhenTheProgramClosesAndReopensItsSide)
{
    PtyFlowmeter meter;
    {
        ProgramSide first(meter.devicePath());
        ASSERT_TRUE(first.write("MN\r"));
        EXPECT_EQ(first.read(10, 2s), "OK\r\n5975\r\n");
    }
    // On Linux the master side of a pseudo-terminal sees a hang-up when the last client closes.
    // The meter has to outlast that for this second client to get an answer.
    ProgramSide second(meter.devicePath());
    ASSERT_TRUE(second.write("MN\r"));
    EXPECT_EQ(second.read(10, 2s), "OK\r\n5975\r\n");
    EXPECT_FALSE(second.sawHangUp());
}

TEST(PtyFlowmeter, ShapesRepliesOnDemand)
{
    // Each fault applies to every line of the reply. Splitting affects how the bytes are sent, not
    // which ones, so its row expects the plain reply.
    struct Case {
        const char* name;
        Faults faults;
        std::string reply;  // to "RAS\r"
    } cases[] = {
        {"value first", {.valueBeforeOk = true}, "200\r\nOK\r\n"},
        {"line feed first", {.lineFeedFirst = true}, "OK\n\r200\n\r"},
        {"noise", {.noise = true}, "#OK\r\n#200\r\n"},
        {"split", {.splitReplies = true}, "OK\r\n200\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyFlowmeter meter(WithFaults(c.faults));
        ProgramSide line(meter.devicePath());
        ASSERT_TRUE(line.write("RAS\r"));
        EXPECT_EQ(line.read(c.reply.size(), 2s), c.reply);
        EXPECT_EQ(line.read(1, 100ms), "");
    }
}

TEST(PtyFlowmeter, ProbeAnswerKeepsItsBytesUnderReplyShapingFaults)
{
    PtyFlowmeter meter(WithFaults({.lineFeedFirst = true, .noise = true}));
    ProgramSide line(meter.devicePath());
    ASSERT_TRUE(line.write("?\r?\r"));
    EXPECT_EQ(line.read(12, 2s), "\r\nOK\r\n\r\nOK\r\n");
    EXPECT_EQ(line.read(1, 100ms), "");
}

TEST(PtyFlowmeter, GoesSilentAfterTheGivenNumberOfCommandsProbeNotCounted)
{
    Options options = WithFaults({.silentAfterCommands = 2});
    // Gives the short probe answer, so the read below expects four times 4 bytes.
    options.twelveByteProbeAnswer = false;
    PtyFlowmeter meter(options);
    ProgramSide line(meter.devicePath());

    ASSERT_TRUE(line.write("?\r?\rSUS\rSAVE\r"));
    EXPECT_EQ(line.read(16, 2s), "OK\r\nOK\r\nOK\r\nOK\r\n");
    // SUS and SAVE used up the two commands. From here on even the probe gets no answer, though it
    // does not count towards the limit.
    ASSERT_TRUE(line.write("RSR\r?\r"));
    EXPECT_EQ(line.read(1, 300ms), "");
    // Silence stops the replies, not the reading: the unanswered commands are recorded too.
    EXPECT_EQ(meter.transcript(), "?\r?\rSUS\rSAVE\rRSR\r?\r");

    meter.setFaults({});  // a new setting starts the count again and ends the silence
    ASSERT_TRUE(line.write("RU\r"));
    EXPECT_EQ(line.read(7, 2s), "OK\r\nS\r\n");
}

bool SeesHangUp(ProgramSide& line)
{
    pollfd p{line.fd(), POLLIN, 0};
    // poll reports POLLHUP without being asked for it. The read that follows is needed because
    // sawHangUp is set by a read that meets the end of the line.
    if (::poll(&p, 1, 2000) != 1 || !(p.revents & POLLHUP)) return false;
    line.read(1, 100ms);
    return line.sawHangUp();
}

TEST(PtyFlowmeter, HangsUpAfterTheGivenNumberOfCommands)
{
    PtyFlowmeter meter(WithFaults({.hangUpAfterCommands = 1}));
    ProgramSide line(meter.devicePath());
    ASSERT_TRUE(line.write("?\r?\rRG\r"));
    // The one command allowed is answered in full, 12 bytes of probe and 7 of reply; the next one
    // brings the hang-up.
    EXPECT_EQ(line.read(19, 2s), "\r\nOK\r\n\r\nOK\r\nOK\r\n1\r\n");
    ASSERT_TRUE(line.write("RG\r"));
    EXPECT_TRUE(SeesHangUp(line));
}

TEST(PtyFlowmeter, HangUpClosesTheLineAtOnce)
{
    PtyFlowmeter meter;
    ProgramSide line(meter.devicePath());
    meter.hangUp();
    EXPECT_TRUE(SeesHangUp(line));
    meter.hangUp();  // a second hang-up has nothing left to close
}

TEST(PtyFlowmeter, RefusesAnOverlongLine)
{
    PtyFlowmeter meter;
    ProgramSide line(meter.devicePath());
    // Cut to its first 256 bytes this would read as a valid sample rate.
    ASSERT_TRUE(line.write("SSR" + std::string(300, '0') + "5\r"));
    EXPECT_EQ(line.read(7, 2s), "ERR02\r\n");
    // The whole line gets one error; its tail is not taken for another command.
    EXPECT_EQ(line.read(1, 100ms), "");
}

TEST(PtyFlowmeter, DelaysRepliesAndStillStopsAtOnceWhileDelaying)
{
    // Held by pointer so that the test can choose the moment of destruction and time it.
    auto meter = std::make_unique<PtyFlowmeter>(WithFaults({.replyDelayMs = 300}));
    ProgramSide line(meter->devicePath());
    const auto start = Clock::now();
    ASSERT_TRUE(line.write("RAZ\r"));
    EXPECT_EQ(line.read(7, 3s), "OK\r\n0\r\n");
    // The 10 ms below the delay leave room for rounding in the timers.
    EXPECT_GE(Clock::now() - start, 290ms);

    meter->setFaults({.replyDelayMs = 60'000});
    ASSERT_TRUE(line.write("RAZ\r"));
    // Nothing is expected here. The wait gives the meter time to take the command and begin its
    // delay.
    line.read(1, 100ms);
    const auto stopping = Clock::now();
    // Destruction must cut the 60-second delay short; waiting it out would go far past the
    // 5-second limit.
    meter.reset();
    EXPECT_LT(Clock::now() - stopping, 5s);
}

TEST(PtyFlowmeter, PacesBytesAtLineSpeed)
{
    Options options;
    options.paceAtLineSpeed = true;
    PtyFlowmeter meter(options);
    ProgramSide line(meter.devicePath());
    std::string commands;
    for (int i = 0; i < 20; ++i) commands += "RSR\r";
    const std::string reply = "OK\r\n250\r\n";

    const auto start = Clock::now();
    ASSERT_TRUE(line.write(commands));
    EXPECT_EQ(line.read(20 * reply.size(), 5s).size(), 20 * reply.size());
    // 180 bytes out at 260 us a byte: no less than 46.8 ms.
    EXPECT_GE(Clock::now() - start, 46ms);
}

}  // namespace
}  // namespace zqv::sim
