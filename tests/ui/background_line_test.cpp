#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "serial/CancelSignal.h"
#include "serial/CommPort.h"
#include "serial/network/NetworkSocket.h"
#include "setup/NotFoundCause.h"
#include "tests/support/PortOverride.h"
#include "tests/support/SimulatorOnCom.h"
#include "ui/BackgroundLine.h"

namespace zqv {
namespace {

// The exchanges of a line on a simulated flowmeter, run aside while this thread's event loop
// keeps turning; the flowmeter falls silent after `answered` commands.
struct BackgroundLineTest : ::testing::Test, testing::SimulatorOnCom {
    explicit BackgroundLineTest(int answered = -1)
    {
        sim::Faults faults;
        faults.silentAfterCommands = answered;
        flowmeter.setFaults(faults);
    }

    CancelSignal cancel;
    PortLine portLine{cancel.token()};
    BackgroundLine line{portLine};
    CommPort port;
};

TEST_F(BackgroundLineTest, HandsBackWhatTheExchangesGave)
{
    std::string reply;
    OpenFailure failure;
    EXPECT_EQ(line.Probe(1, 38400, failure), Presence::Found);
    ASSERT_EQ(line.Open(port, 1, 38400), Opening::Open);
    EXPECT_EQ(line.Query(port, "RSR\r", reply), QueryResult::Answered);
    EXPECT_EQ(reply, std::to_string(flowmeter.current().sampleRate));
    EXPECT_EQ(line.Send(port, "SSR0250\r"), CommandResult::Acknowledged);
    EXPECT_EQ(flowmeter.current().sampleRate, 250);
}

struct SilentLine : BackgroundLineTest {
    SilentLine() : BackgroundLineTest(0) {}
};

// A cancel raised from the event loop, as the window's Escape is, ends a 10 s wait at once.
TEST_F(SilentLine, ServesTheEventLoopAndEndsTheWaitOnACancel)
{
    int ticks = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start();
    ASSERT_EQ(line.Open(port, 1, 38400), Opening::Open);
    QTimer::singleShot(300, [&] { cancel.Raise(); });
    QElapsedTimer clock;
    clock.start();
    std::string reply = "stale";
    EXPECT_EQ(line.Query(port, "RSR\r", reply), QueryResult::Cancelled);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(reply, "");

    // Nothing more goes out once cancelled, but the put-back does, with its own short wait.
    EXPECT_EQ(line.Send(port, "SSR0250\r"), CommandResult::Cancelled);
    clock.restart();
    EXPECT_EQ(line.SendAfterCancel(port, "SSR0100\r"), CommandResult::NotAcknowledged);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(flowmeter.transcript(), "RSR\rSSR0100\r");
}

// Once the application is asked to quit, every event loop ends as soon as it starts; the
// exchange must still end before its result is handed back.
TEST_F(SilentLine, AQuitDuringAnExchangeStillWaitsForItsEnd)
{
    ASSERT_EQ(line.Open(port, 1, 38400), Opening::Open);
    std::string reply = "stale";
    QueryResult result = QueryResult::Answered;
    std::jthread escape;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::exit(); });
        escape = std::jthread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel.Raise();
        });
        result = line.Query(port, "RSR\r", reply);
    });
    QCoreApplication::exec();
    EXPECT_EQ(result, QueryResult::Cancelled);
    EXPECT_EQ(reply, "");

    // The application runs on afterwards (as a test program does): the worker still serves.
    cancel.Clear();
    flowmeter.setFaults({});
    EXPECT_EQ(line.Query(port, "RSR\r", reply), QueryResult::Answered);
    EXPECT_EQ(reply, std::to_string(flowmeter.current().sampleRate));
}

// A resolver that takes its time and then knows no such name.
template <int kMilliseconds>
int SlowUnknownNames(const char*, const char*, const addrinfo*, addrinfo**)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kMilliseconds));
    return EAI_NONAME;
}

// The longest time between two turns of this thread's event loop while `work` runs.
template <class Work>
qint64 LongestStop(Work work)
{
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTurn.restart()); });
    sinceTurn.start();
    heartbeat.start();
    work();
    return std::max(longest, sinceTurn.elapsed());
}

struct SlowNetworkNames : BackgroundLineTest {
    SlowNetworkNames() : mapping(2, kAddress) {}
    ~SlowNetworkNames() override { UseHostResolver(nullptr); }

    static constexpr char kAddress[] = "tcp://flowmeters.example:4001";
    testing::PortOverride mapping;
};

// The look-up and the connect of the form's port happen beside the window, which keeps
// painting; the name is given 2 seconds of its own, and the cause says so.
TEST_F(SlowNetworkNames, TheWindowKeepsTurningWhileTheNameIsLookedUpAndIsToldWhy)
{
    UseHostResolver(SlowUnknownNames<3000>);
    Opening opening = Opening::Open;
    QElapsedTimer clock;
    clock.start();
    // Aimed at under 50 ms; the bound leaves room for a loaded machine, and a blocked loop
    // would stop for the whole 2 s.
    EXPECT_LT(LongestStop([&] { opening = line.Open(port, 2, 38400); }), 250);
    EXPECT_EQ(opening, Opening::NotOpen);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 2900);
    EXPECT_EQ(NotFoundCause(2, port.openFailure(), 38400),
              "The host name in tcp://flowmeters.example:4001 did not resolve within 2 seconds.");
}

// Escape during the look-up ends the probe at once, though the resolver itself cannot be
// stopped.
TEST_F(SlowNetworkNames, ACancelEndsTheLookUpAtOnce)
{
    UseHostResolver(SlowUnknownNames<5000>);
    QElapsedTimer sinceCancel;
    QTimer::singleShot(300, [&] {
        sinceCancel.start();
        cancel.Raise();
    });
    OpenFailure failure;
    EXPECT_EQ(line.Probe(2, 38400, failure), Presence::Cancelled);
    EXPECT_LT(sinceCancel.elapsed(), 500) << "aimed at under 100 ms";
}

}  // namespace
}  // namespace zqv
