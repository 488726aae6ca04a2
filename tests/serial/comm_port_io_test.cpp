#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "tests/support/CancelDuringReads.h"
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

constexpr int kPort = 5;
constexpr const char* kReadFailed = "ReadFile failed in ReadCommPort";
constexpr const char* kReadTimedOut = "ReadCommPort TimeOut";
constexpr const char* kWriteFailed = "WriteFile failed in WriteCommPort";

// Waits until bytes sent by the far end have reached the device's input queue.
void AwaitInput(const PtyPair& pty)
{
    // poll only looks, so the bytes stay queued for the port to read. After 2000 ms without input
    // the assertion fails, but it leaves just this helper and the calling test runs on.
    pollfd watch{pty.deviceSideFd(), POLLIN, 0};
    ASSERT_EQ(poll(&watch, 1, 2000), 1);
}

class CommPortIo : public ::testing::Test {
protected:
    void open(std::uint32_t readTimeout, bool waitForCount)
    {
        ASSERT_EQ(port.OpenCommPort(readTimeout, waitForCount), 0);
    }

    // The order of these members matters: the mapping needs the pair's device path. Destruction
    // runs backwards, so the port goes before the mapping and the pair it depends on.
    PtyPair pty;
    PortOverride mapping{kPort, pty.devicePath()};
    CommPort port{kPort, 38400};
};

TEST_F(CommPortIo, WriteSendsTheBytesAndExactReadReturnsOnceAllArrived)
{
    open(2000, true);
    ASSERT_EQ(port.WriteCommPort("RSR\r", 4), 0);
    EXPECT_EQ(pty.receive(4, 2s), "RSR\r");

    // The reply comes in two pieces of 8 and 4 bytes, which the read has to join. The last two
    // bytes, 0x01 and 0x80, show that control characters and values above 127 pass unchanged.
    auto peer = AnswerAfterReceiving(pty, 0, {{100ms, "OK\r\n0100"}, {100ms, "\r\n\x01\x80"}});
    char buffer[13] = {};
    const Stopwatch watch;
    // A count passed by value demands exactly that many bytes. The overload taking a pointer
    // accepts fewer and writes back how many came.
    ASSERT_EQ(port.ReadCommPort(buffer, std::uint32_t{12}), 0);
    EXPECT_LT(watch.seconds(), 1.5) << "the read waited beyond its last byte";
    EXPECT_EQ(std::string(buffer, 12), "OK\r\n0100\r\n\x01\x80");
    EXPECT_EQ(port.errorText(), "");
}

TEST_F(CommPortIo, PartialReadOnASilentLineSucceedsWithNothingAfterItsTimeOut)
{
    open(2000, true);
    char byte = 0;
    std::uint32_t count = 1;
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(&byte, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(watch.seconds(), 1.9);
    EXPECT_LE(watch.seconds(), 3.5);
    EXPECT_EQ(port.errorText(), "");
}

TEST_F(CommPortIo, ExactReadShortOfItsCountTimesOutAndALaterSuccessKeepsTheText)
{
    open(2000, true);
    pty.send("OK\r\nOK\r\n");
    char buffer[12] = {};
    const Stopwatch watch;
    // Only 8 of the 12 bytes arrive, so the read gives up after 2000 + 12 x 10 = 2120 ms.
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{12}), 1);
    EXPECT_GE(watch.seconds(), 1.9);  // 2000 ms + 10 ms a byte
    EXPECT_LE(watch.seconds(), 3.5);
    EXPECT_EQ(port.errorText(), kReadTimedOut);
    // A failed exact read still leaves the bytes that did arrive in the buffer.
    EXPECT_EQ(std::string(buffer, 8), "OK\r\nOK\r\n");

    pty.send("abcd");
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{4}), 0);
    // Success does not clear the error text, so the text says something about the latest call only
    // when that call failed.
    EXPECT_EQ(port.errorText(), kReadTimedOut);
}

// The bytes' share shows only when it outweighs the time-out: 100 bytes at 100 ms are due
// after 1.1 s, not 0.1 s.
TEST_F(CommPortIo, AReadWaitingForItsCountIsGivenTenMillisecondsAByteOnTopOfTheTimeOut)
{
    open(100, true);
    char buffer[100] = {};
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{100}), 1);
    EXPECT_GE(watch.seconds(), 1.05);  // 100 ms + 100 x 10 ms
    EXPECT_LE(watch.seconds(), 2.5);
}

TEST_F(CommPortIo, QuietReadReportsAShortReadButStoresNoText)
{
    open(2000, true);
    pty.send("OK\r\nOK\r\n");
    char buffer[12] = {};
    EXPECT_EQ(port.ReadCommPortQuiet(buffer, 12), 1);
    EXPECT_EQ(std::string(buffer, 8), "OK\r\nOK\r\n");
    EXPECT_EQ(port.errorText(), "");

    // The short read has already taken the first 8 bytes off the line, so this one finds just the
    // 12 new ones.
    pty.send("0123456789AB");
    EXPECT_EQ(port.ReadCommPortQuiet(buffer, 12), 0);
    EXPECT_EQ(std::string(buffer, 12), "0123456789AB");
}

TEST_F(CommPortIo, WithoutWaitingForTheCountAndNoTimeOutAReadReturnsAtOnce)
{
    open(0, false);
    char buffer[10] = {};
    std::uint32_t count = 10;
    Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_LT(watch.seconds(), 0.5);

    pty.send("abc");
    // This read does not wait, so without this step it could run before the bytes arrive and
    // rightly return none.
    AwaitInput(pty);
    // The count is both input and output: the read before left 0 in it, so it must be set again.
    count = 10;
    watch.restart();
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_LT(watch.seconds(), 0.5);
}

TEST_F(CommPortIo, WithoutWaitingForTheCountAReadTakesWhatWaitsOrTheFirstBytesToCome)
{
    open(3000, false);
    pty.send("abcde");
    AwaitInput(pty);
    char buffer[10] = {};
    std::uint32_t count = 3;
    Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 3u);
    // Two of the five bytes are left. Asking for 10 returns these 2 at once instead of waiting up
    // to 3 s for more.
    count = 10;
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_LT(watch.seconds(), 0.5);

    auto peer = AnswerAfterReceiving(pty, 0, {{300ms, "xy"}});
    count = 10;
    watch.restart();
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    // The two bytes may become readable one after the other, and the read may return with the
    // first, so a count of 1 is also right.
    EXPECT_GE(count, 1u);
    EXPECT_GE(watch.seconds(), 0.2);
    EXPECT_LT(watch.seconds(), 2.5) << "the read waited past the first byte";
}

TEST_F(CommPortIo, WithoutWaitingForTheCountASilentLineEndsTheReadAfterItsTimeOut)
{
    open(1000, false);
    char buffer[10] = {};
    std::uint32_t count = 10;
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(watch.seconds(), 0.95);
    EXPECT_LE(watch.seconds(), 2.5);
}

// Signals that interrupt the wait neither end it early nor make it fail.
TEST_F(CommPortIo, InterruptedWaitsGoOnUntilTheirTimeOut)
{
    struct sigaction action {};
    // The handler does nothing but must exist, because the default action of SIGUSR1 ends the
    // process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: every signal interrupts the wait
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    open(2000, true);
    std::atomic<bool> reading = true;
    const pthread_t reader = pthread_self();
    std::thread interrupter([&] {
        while (reading) {
            // The signal is aimed at the reading thread, since one delivered to another thread
            // would not interrupt the wait. At 150 ms apart, about 13 signals fall within the 2 s;
            // a wait that started afresh after each would never finish.
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(150ms);
        }
    });
    char byte = 0;
    std::uint32_t count = 1;
    const Stopwatch watch;
    const int status = port.ReadCommPort(&byte, &count);
    const double seconds = watch.seconds();
    reading = false;
    // The thread has to end before the previous handler returns, or a late signal could meet the
    // default action and end the process.
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(seconds, 1.9);
    EXPECT_LE(seconds, 3.5);
}

// A line that never stops sending never makes a read wait, and the cancel is still heard at
// once, by reads of one byte as by one read of many.
TEST_F(CommPortIo, ACancelEndsTheReadsOfALineThatNeverStopsSending)
{
    CancelSignal cancel;
    port.WatchCancel(cancel.token());
    open(2000, true);
    testing::Flood flood(pty, "OK\r\n");
    testing::ExpectByteReadsEndedByTheCancel(port, cancel);

    std::vector<char> many(1 << 24);
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(many.data(), static_cast<std::uint32_t>(many.size())), 1);
    EXPECT_LT(watch.seconds(), 1.0) << "the raised cancel ends a read whose bytes keep coming";
    EXPECT_EQ(port.errorText(), port_text::kReadCancelled);
    EXPECT_FALSE(port.lineLost());
}

// A silent line is a success with no bytes; a line that hangs up is a failure, at once.
TEST(CommPortHangUp, AReadOnAHungUpLineFailsAtOnceWhateverTheTimeOuts)
{
    struct Mode {
        std::uint32_t readTimeout;
        bool waitForCount;
    };
    // The three modes wait for the full count, for the first bytes, and not at all. Each round
    // builds its own pair because the one before has been hung up.
    for (const Mode mode : {Mode{2000, true}, Mode{3000, false}, Mode{0, false}}) {
        SCOPED_TRACE(std::to_string(mode.readTimeout) + (mode.waitForCount ? " waiting" : ""));
        PtyPair pty;
        PortOverride mapping(kPort, pty.devicePath());
        CommPort port(kPort, 38400);
        ASSERT_EQ(port.OpenCommPort(mode.readTimeout, mode.waitForCount), 0);

        // A read that waits sees the line die under it; one that does not, finds it dead.
        std::thread hangUp;
        if (mode.readTimeout > 0) {
            hangUp = std::thread([&] {
                std::this_thread::sleep_for(300ms);
                pty.hangUp();
            });
        } else {
            pty.hangUp();
        }
        char buffer[4] = {};
        std::uint32_t count = 4;
        const Stopwatch watch;
        const int status = port.ReadCommPort(buffer, &count);
        // The thread uses the pair by reference, so it must finish before the round ends. In the
        // mode without a time-out it was never started and is not joinable.
        if (hangUp.joinable()) hangUp.join();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(port.errorText(), kReadFailed);
        EXPECT_LT(watch.seconds(), 1.5);
        EXPECT_TRUE(port.lineLost());

        EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{4}), 1);
        EXPECT_EQ(port.errorText(), kReadFailed) << "a dead line is no time-out";
        EXPECT_EQ(port.ReadCommPortQuiet(buffer, 4), 1);
        EXPECT_EQ(port.WriteCommPort("RSR\r", 4), 1);
        EXPECT_EQ(port.errorText(), kWriteFailed);
        // Losing the line does not close the port; that remains for the caller to do.
        EXPECT_TRUE(port.isOpen());
    }
}

// The line counts as lost only when the device has gone: never for a silence or a cancel, and
// it stays lost after the close, until the port is opened again.
TEST(CommPortLineLost, IsSetByAFailedWriteAndKeptUntilTheNextOpen)
{
    CancelSignal cancel;
    PtyPair pty;
    // Held in an optional so that the port can be mapped to a second pair later: emplace destroys
    // the old mapping before it builds the new one.
    std::optional<PortOverride> mapping;
    mapping.emplace(kPort, pty.devicePath());
    CommPort port(kPort, 38400);
    port.WatchCancel(cancel.token());
    ASSERT_EQ(port.OpenCommPort(300, true), 0);
    EXPECT_FALSE(port.lineLost());

    char buffer[4] = {};
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{4}), 1);
    EXPECT_EQ(port.errorText(), kReadTimedOut);
    cancel.Raise();
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{4}), 1);
    EXPECT_EQ(port.errorText(), "ReadCommPort cancelled");
    EXPECT_FALSE(port.lineLost()) << "a time-out or a cancel is no lost line";
    // A raised cancel stays raised until cleared. Clearing it here makes sure that the write below
    // fails because of the hang-up and not the cancel.
    cancel.Clear();

    pty.hangUp();
    EXPECT_EQ(port.WriteCommPort("RSR\r", 4), 1);
    EXPECT_EQ(port.errorText(), kWriteFailed);
    EXPECT_TRUE(port.lineLost());
    port.CloseCommPort();
    EXPECT_TRUE(port.lineLost()) << "the close keeps what the operation met";

    PtyPair other;
    mapping.emplace(kPort, other.devicePath());
    ASSERT_EQ(port.OpenCommPort(0, false), 0);
    EXPECT_FALSE(port.lineLost());
}

TEST(CommPortClosed, ReadsAndWritesOnAClosedPortFailAtOnce)
{
    CommPort port(kPort, 38400);
    char buffer[4] = {};
    std::uint32_t count = 4;
    const Stopwatch watch;
    EXPECT_EQ(port.WriteCommPort("RSR\r", 4), 1);
    EXPECT_EQ(port.errorText(), kWriteFailed);
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 1);
    EXPECT_EQ(port.errorText(), kReadFailed);
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{4}), 1);
    EXPECT_EQ(port.ReadCommPortQuiet(buffer, 4), 1);
    EXPECT_LT(watch.seconds(), 0.5);
    EXPECT_FALSE(port.lineLost()) << "no line was there to lose";
}

// The far end reads nothing, so the line's output queue fills and the write runs out of time.
TEST_F(CommPortIo, AWriteCutShortByItsTimeOutStillSucceeds)
{
    open(2000, true);
    // Fill the line until it stays full: the kernel moves bytes on to the far end's buffers
    // a little later, so one refused write does not yet mean that no room will open up.
    const std::string filler(4096, 'f');
    bool roomFound = true;
    for (int round = 0; roomFound && round < 100; ++round) {
        // The flag stays false only if the first write of a round is refused, which means that the
        // 20 ms pause before it freed no room.
        roomFound = false;
        while (write(pty.deviceSideFd(), filler.data(), filler.size()) > 0) roomFound = true;
        // EAGAIN tells a full queue from a real write error. It also relies on the descriptor
        // being non-blocking; otherwise the loop would hang here.
        ASSERT_EQ(errno, EAGAIN);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(roomFound) << "the line never filled up";

    const Stopwatch watch;
    // The nominal limit is 2000 + 4 x 100 = 2400 ms. Status 0 after it means that a successful
    // write does not prove the bytes went out.
    EXPECT_EQ(port.WriteCommPort("RSR\r", 4), 0);
    EXPECT_GE(watch.seconds(), 1.9);  // 2000 ms + 100 ms a byte
    EXPECT_LE(watch.seconds(), 3.9);
    EXPECT_EQ(port.errorText(), "");
}

}  // namespace
}  // namespace zqv
