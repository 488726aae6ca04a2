#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <atomic>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "serial/posix/LineSpeed.h"
#include "serial/network/NetworkSocket.h"
#include "serial/PortSharing.h"
#include "tests/support/CancelDuringReads.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Ser2net.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::AnswerAfterReceiving;
using testing::FreeLoopbackPort;
using testing::PortOverride;
using testing::PtyPair;
using testing::Ser2net;
using testing::Stopwatch;

constexpr int kPort = 6;
// Lets a second CommPort reach the same address while the port under kPort still has it open.
constexpr int kSecondPort = 7;

// A device on a pseudo-terminal behind ser2net, reached through COM6 by one scheme.
class NetworkPort : public ::testing::TestWithParam<bool /* rfc2217 */> {
protected:
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests need no
    // check of their own. The skip comes first because the server member has already been
    // constructed by now, with or without the program.
    void SetUp() override
    {
        if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
        ASSERT_EQ(server.problem(), "");
    }
    std::string address() const { return GetParam() ? server.rfc2217(0) : server.tcp(0); }
    // The ASSERTs return from this helper only, not from the test that calls it.
    void open(std::uint32_t readTimeout, bool waitForCount)
    {
        // emplace destroys the former override before it makes the new one, so a test may call
        // open() repeatedly, as the ten-round test does.
        mapping.emplace(kPort, address());
        ASSERT_EQ(port.OpenCommPort(readTimeout, waitForCount), 0) << port.errorText();
        ASSERT_EQ(port.openFailure().error, OpenError::None);
    }

    // What happens 200 ms into a read that would wait 10 seconds ends it at once.
    void ExpectWaitingReadEndedBy(const std::function<void()>& happening, const char* text)
    {
        std::thread meanwhile([&] {
            std::this_thread::sleep_for(200ms);
            happening();
        });
        char reply[4];
        const Stopwatch watch;
        EXPECT_EQ(port.ReadCommPort(reply, 4u), 1);
        EXPECT_EQ(port.errorText(), text);
        // Lies between the 200 ms before the event and the 10 s read timeout its callers open
        // with, so a read that merely ran into its timeout fails here.
        EXPECT_LT(watch.seconds(), 1.5);
        // The thread uses happening by reference and must end before this returns; destroying a
        // std::thread that was not joined would also terminate the program. The checks above are
        // EXPECTs, so this line is reached when they fail.
        meanwhile.join();
    }

    // The order matters: the server is built from the path of pty, so pty comes first. Destruction
    // runs backwards, and the port goes before its mapping, the server and the device.
    PtyPair pty;
    Ser2net server{{pty.devicePath()}};
    std::optional<PortOverride> mapping;
    CommPort port{kPort, 38400};
};

// Bool() yields false and true, so a TEST_P of this fixture runs once over raw TCP and once over
// RFC 2217, with the scheme as the last part of its name.
INSTANTIATE_TEST_SUITE_P(Schemes, NetworkPort, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "rfc2217" : "tcp"; });

TEST_P(NetworkPort, CarriesEveryByteValueBothWaysAndSplitAnywhere)
{
    open(2000, true);
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    // Makes 261 bytes with the 256 values before it. 0xff introduces a Telnet command and has to
    // be doubled when it is data; sent bare over rfc2217 it would be taken out of the stream along
    // with what follows it.
    all += "\xff\xff\xfa\x2c\xf0";  // what would be Telnet commands, as data

    // Started before the write, it gathers 261 bytes at the device's end and hands them over
    // through get(); with no chunks it sends nothing back.
    auto received = AnswerAfterReceiving(pty, all.size(), {});
    ASSERT_EQ(port.WriteCommPort(all.data(), static_cast<std::uint32_t>(all.size())), 0);
    EXPECT_EQ(received.get(), all);

    std::vector<testing::Chunk> split;
    // Every byte is a chunk of its own, so the read below has to gather its 261 bytes from many
    // short arrivals.
    for (const char byte : all) split.push_back({1ms, std::string(1, byte)});
    auto answered = AnswerAfterReceiving(pty, 1, split);
    // The single byte the helper waits for before it sends the chunks.
    ASSERT_EQ(port.WriteCommPort("?", 1), 0);
    std::string back(all.size(), '\0');
    EXPECT_EQ(port.ReadCommPort(back.data(), static_cast<std::uint32_t>(back.size())), 0)
        << port.errorText();
    EXPECT_EQ(back, all);
    answered.get();
}

TEST_P(NetworkPort, OnlyTelnetSetsTheLineSpeedFromHere)
{
    // 19200 differs from the 38400 the port was built with, so the device side shows whether the
    // setting travelled. Raw TCP has no means to carry a speed, and 38400 remains there.
    port.SetCommPort(kPort, 19200);
    open(2000, true);
    const auto speeds = ReadLineSpeeds(pty.deviceSideFd());
    ASSERT_TRUE(speeds);
    EXPECT_EQ(speeds->output, GetParam() ? 19200u : 38400u);
}

// ser2net turns away a second client while it still has the first, so an open that overtook the
// end of the former connection would fail as Busy.
TEST_P(NetworkPort, AnOpenRightAfterACloseIsServed)
{
    // As a Read opens the port for its form right after the probe closed it.
    for (int round = 0; round < 10; ++round) {
        open(2000, true);
        port.CloseCommPort();
    }
}

TEST_P(NetworkPort, ASilentDeviceTimesOutAsALocalOne)
{
    open(300, false);
    char byte = 0;
    // Goes in as the number of bytes wanted and comes back as the number read. With this overload
    // silence is no error: the read returns 0 and the count drops from 1 to 0.
    std::uint32_t count = 1;
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(&byte, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(watch.seconds(), 0.29);

    port.SetReadTimeout(300);
    // Given the count by value, the read has no way to report fewer bytes, so the same silence is
    // now a failure.
    EXPECT_EQ(port.ReadCommPort(&byte, 1u), 1);
    EXPECT_EQ(port.errorText(), port_text::kReadTimedOut);
}

TEST_P(NetworkPort, ASecondClientIsToldTheAddressIsInUse)
{
    open(2000, true);
    PortOverride second(kSecondPort, address());
    CommPort other(kSecondPort, 38400);
    EXPECT_EQ(other.OpenCommPort(2000, true), 1);
    EXPECT_EQ(other.errorText(), port_text::kOpenFailed);
    EXPECT_EQ(other.openFailure().error, OpenError::Busy);
    EXPECT_EQ(other.openFailure().device, address());
    EXPECT_FALSE(other.isOpen());
}

TEST_P(NetworkPort, AServerThatGoesAwayFailsTheWaitingReadAtOnce)
{
    open(10000, true);
    ExpectWaitingReadEndedBy([&] { server.Stop(); }, port_text::kReadFailed);
    EXPECT_TRUE(port.lineLost());
    // A sum of 1 means that exactly one of the two writes failed. TCP can still accept the first
    // write after the peer has closed, which draws a reset, and the next one then fails.
    EXPECT_EQ(port.WriteCommPort("x", 1) + port.WriteCommPort("y", 1), 1)
        << "a write to a closed connection fails, without a signal";
}

TEST_P(NetworkPort, ACancelEndsAWaitingReadAtOnce)
{
    CancelSignal cancel;
    port.WatchCancel(cancel.token());
    open(10000, true);
    ExpectWaitingReadEndedBy([&] { cancel.Raise(); }, port_text::kReadCancelled);
    // A cancel ends the read but not the connection, unlike the stopped server in the test before.
    EXPECT_FALSE(port.lineLost());
}

// A device that never stops sending, behind the server: the reads still hear the cancel at
// once, though the bytes for each read are there already.
TEST_P(NetworkPort, ACancelEndsTheReadsOfALineThatNeverStopsSending)
{
    CancelSignal cancel;
    port.WatchCancel(cancel.token());
    open(2000, true);
    testing::Flood flood(pty, "OK\r\n");
    // Reads that looked at the cancel only while waiting for data would never notice it here,
    // since they never have to wait.
    testing::ExpectByteReadsEndedByTheCancel(port, cancel);
}

// Opens that fail before a line is there, named by the address the port stands for.
struct Unreachable {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::string address;
    OpenError error;
};

class NetworkPortUnreachable : public ::testing::TestWithParam<Unreachable> {};

// The values are made when the tests are registered, so the free ports are picked before any test
// runs. Names under .invalid are reserved never to resolve, and the last address lacks its port
// number.
INSTANTIATE_TEST_SUITE_P(
    Causes, NetworkPortUnreachable,
    ::testing::Values(
        Unreachable{"Refused", "tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort()),
                    OpenError::ConnectionRefused},
        Unreachable{"RefusedTelnet", "rfc2217://127.0.0.1:" + std::to_string(FreeLoopbackPort()),
                    OpenError::ConnectionRefused},
        Unreachable{"Unresolved", "tcp://no-such-host.invalid:4001", OpenError::HostUnknown},
        Unreachable{"Malformed", "rfc2217://127.0.0.1", OpenError::Unusable}),
    [](const auto& info) { return info.param.name; });

TEST_P(NetworkPortUnreachable, FailsTheOpenWithTheLocalTextAndSaysWhy)
{
    PortOverride mapping(kPort, GetParam().address);
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.errorText(), port_text::kOpenFailed);
    EXPECT_EQ(port.openFailure().error, GetParam().error);
    // The address is reported as it was written, even the malformed one that leads to no
    // connection.
    EXPECT_EQ(port.openFailure().device, GetParam().address);
    EXPECT_FALSE(port.isOpen());
}

// A socket listening on 127.0.0.1, on a port free when it was made, with a queue this long.
class Listener {
public:
    explicit Listener(int queue)
    {
        // sin_port is still 0 from the member's initialiser, which lets the kernel choose a free
        // port at bind; getsockname then writes the chosen port back into m_address for Address()
        // to use.
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof m_address;
        ::bind(m_fd, sockaddr(), size);
        ::getsockname(m_fd, reinterpret_cast<::sockaddr*>(&m_address), &size);
        ::listen(m_fd, queue);
    }
    ~Listener() { ::close(m_fd); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return m_fd; }
    // Inside the class this name hides the struct of the same name, hence the leading :: wherever
    // the type is meant.
    const ::sockaddr* sockaddr() const { return reinterpret_cast<const ::sockaddr*>(&m_address); }
    std::string Address(const std::string& scheme) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(ntohs(m_address.sin_port));
    }

private:
    int m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in m_address{};
};

TEST(NetworkPortOpen, AHostThatTakesNoConnectionIsGivenUpAfterTwoSeconds)
{
    // A listener whose queue is full leaves further connections unanswered.
    const Listener listener(0);
    // Linux still queues one connection with a queue length of 0, so one filler takes that place
    // and a second makes sure. They are non-blocking so that a connect left unanswered does not
    // stall the test.
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), listener.sockaddr(), sizeof(sockaddr_in));
    }
    std::this_thread::sleep_for(100ms);

    PortOverride mapping(kPort, listener.Address("tcp"));
    CommPort port(kPort, 38400);
    const Stopwatch watch;
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.openFailure().error, OpenError::NoAnswer);
    EXPECT_GE(watch.seconds(), 1.9);
    EXPECT_LT(watch.seconds(), 3.5);
    for (int fd : fillers) ::close(fd);
}

// A device server that answers the speed with another and everything else as asked.
TEST(NetworkPortOpen, ASpeedTheServerReportsDifferentlyFailsTheOpenAsALocalPortDoes)
{
    const Listener listener(1);
    // The socket has been listening since its construction, so a connect that comes before this
    // accept waits in the queue.
    std::thread server([&listener] {
        const int client = ::accept(listener.fd(), nullptr, nullptr);
        // The purge first and the speed last, a moment apart, as ser2net may answer.
        const std::string first =
            "\xff\xfd\x2c"  // agrees to the option
            "\xff\xfa\x2c\x70\x03\xff\xf0\xff\xfa\x2c\x66\x08\xff\xf0"
            "\xff\xfa\x2c\x67\x01\xff\xf0\xff\xfa\x2c\x68\x01\xff\xf0"s;
        // The s suffix keeps the zero bytes, at which a plain literal would end. The speed is four
        // bytes, highest first: 0x2580 is 37 * 256 + 128 = 9600, against the 38400 asked for.
        const std::string speed = "\xff\xfa\x2c\x65\x00\x00\x25\x80\xff\xf0"s;  // 9600 baud
        std::this_thread::sleep_for(20ms);
        (void)!::write(client, first.data(), first.size());
        // Lets the speed arrive apart from the other answers, so the open cannot judge the
        // settings by the first batch alone.
        std::this_thread::sleep_for(50ms);
        (void)!::write(client, speed.data(), speed.size());
        char ignored[256];
        while (::read(client, ignored, sizeof ignored) > 0) {}
        ::close(client);
    });

    PortOverride mapping(kPort, listener.Address("rfc2217"));
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.errorText(), port_text::kSetStateFailed);
    EXPECT_EQ(port.openFailure().error, OpenError::LineRefused);
    EXPECT_TRUE(port.isOpen()) << "as a local device that would not take its settings";
    // The connection outlives this failed open, and the server thread reads until it is closed;
    // without the close here the join below would wait forever.
    port.CloseCommPort();
    server.join();
}

TEST(NetworkPortOpen, AServerThatCannotOpenItsDeviceClosesTheConnection)
{
    if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    Ser2net server({"/tmp/zqv-no-such-device"});
    // No problem is expected yet: the missing device shows only when a client connects. The
    // connection is therefore accepted first and then dropped, which gives ServerClosed and not
    // ConnectionRefused.
    ASSERT_EQ(server.problem(), "");
    for (const std::string& where : {server.tcp(0), server.rfc2217(0)}) {
        PortOverride mapping(kPort, where);
        CommPort port(kPort, 38400);
        EXPECT_EQ(port.OpenCommPort(2000, true), 1) << where;
        EXPECT_EQ(port.errorText(), port_text::kOpenFailed);
        EXPECT_EQ(port.openFailure().error, OpenError::ServerClosed) << where;
    }
}

// A server on a raw TCP port passes the Telnet negotiation on to the device and answers none
// of it: taking that for a line set up would put its bytes before the first command.
TEST(NetworkPortOpen, RfcAddressAtARawTcpPortFailsWithItsOwnCause)
{
    const Listener listener(1);
    std::thread server([&listener] {
        const int client = ::accept(listener.fd(), nullptr, nullptr);
        char ignored[256];
        // Swallows the negotiation without a word and ends when the port gives up and closes the
        // connection.
        while (::read(client, ignored, sizeof ignored) > 0) {}
        ::close(client);
    });
    PortOverride mapping(kPort, listener.Address("rfc2217"));
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.errorText(), port_text::kOpenFailed);
    EXPECT_EQ(port.openFailure().error, OpenError::NotRfc2217);
    // Unlike the open with the refused speed, this one closes the connection itself, so the join
    // needs no CloseCommPort before it.
    EXPECT_FALSE(port.isOpen());
    server.join();
}

// What a device pours out while the line is being set is dropped by the purge: it must not
// pile up in memory first.
TEST(NetworkPortOpen, DataFloodingInDuringTheOpenIsNotKept)
{
    const Listener listener(1);
    std::atomic<bool> stop = false;
    std::thread server([&] {
        const int client = ::accept(listener.fd(), nullptr, nullptr);
        const std::string flood(64 * 1024, 'x');
        // Ends when stop is set or when the port has closed its end. MSG_NOSIGNAL turns a write to
        // the closed connection into an error, where SIGPIPE would end the whole test program.
        while (!stop && ::send(client, flood.data(), flood.size(), MSG_NOSIGNAL) > 0) {}
        ::close(client);
    });
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    PortOverride mapping(kPort, listener.Address("rfc2217"));
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.openFailure().error, OpenError::NotRfc2217) << "no answer came with the flood";
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // On Linux ru_maxrss is the peak of resident memory in kilobytes, so the limit is 8 MiB of
    // growth in that peak.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes grown during the open";
    stop = true;
    server.join();
}

// A raw TCP server that counts the connections it was given and answers each line with
// "stale" right after a close of this side would have been (a device still talking).
class CountingServer {
public:
    CountingServer()
    {
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_listener.fd(), nullptr, nullptr);
                // accept blocks, so m_stopping can only be seen once a connection has arrived; the
                // destructor makes one for this purpose, and it is not counted.
                if (client < 0 || m_stopping) {
                    if (client >= 0) ::close(client);
                    return;
                }
                ++m_connections;
                char byte = 0;
                std::string line;
                // One client is served at a time: a further connection stays in the listener's
                // queue, uncounted, until this client closes.
                while (::read(client, &byte, 1) == 1) {
                    line += byte;
                    if (byte != '\r') continue;
                    // "?\r" gets its answer with five bytes too many; another line comes back with
                    // a prefix, so "RSR\r" becomes the nine bytes "echo:RSR\r".
                    const std::string reply = line == "?\r" ? "OK\r\nstale" : "echo:" + line;
                    (void)!::write(client, reply.data(), reply.size());
                    line.clear();
                }
                ::close(client);
                ++m_closed;
            }
        });
    }
    // The thread gets back to accept only when its current client has closed, so ports and
    // sessions that use the server must be declared after it and thus go first.
    ~CountingServer()
    {
        // Set before the connect, so that the accept it wakes finds the flag raised.
        m_stopping = true;
        const int wake = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(wake, m_listener.sockaddr(), sizeof(sockaddr_in));
        m_thread.join();
        ::close(wake);
    }
    std::string address() const { return m_listener.Address("tcp"); }
    int connections() const { return m_connections; }
    int closed() const { return m_closed; }

private:
    Listener m_listener{4};
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_connections = 0;
    std::atomic<int> m_closed = 0;
    // Started in the constructor's body, when the listener and the counters it uses are ready.
    std::thread m_thread;
};

TEST(NetworkPortSharing, KeepsOneConnectionForTheOperationAndDropsWhatCameBetween)
{
    CountingServer server;
    PortOverride mapping(kPort, server.address());
    const auto session = std::make_shared<PortSharing>();
    {
        CommPort probe(kPort, 38400);
        probe.ShareWithin(session);
        ASSERT_EQ(probe.OpenCommPort(2000, true), 0);
        ASSERT_EQ(probe.WriteCommPort("?\r", 2), 0);
        char answer[4];
        ASSERT_EQ(probe.ReadCommPort(answer, 4u), 0);
        EXPECT_EQ(std::string(answer, 4), "OK\r\n");
    }  // "stale" follows, after the probe's port has gone
    // Gives "stale" time to arrive on the kept connection, so that the next open really has
    // something to drop.
    std::this_thread::sleep_for(100ms);

    CommPort port(kPort, 38400);
    port.ShareWithin(session);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    ASSERT_EQ(port.WriteCommPort("RSR\r", 4), 0);
    char reply[9];
    // Had the leftover stayed, these nine bytes would read "staleecho".
    ASSERT_EQ(port.ReadCommPort(reply, 9u), 0);
    EXPECT_EQ(std::string(reply, 9), "echo:RSR\r") << "nothing from before this open";
    port.CloseCommPort();
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.closed(), 0) << "kept until the operation ends";

    session->End();
    // The server's thread notices the close in its own time, so the count is polled for up to 5 s.
    const Stopwatch watch;
    while (server.closed() == 0 && watch.seconds() < 5) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.closed(), 1);

    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_EQ(server.connections(), 2) << "the next operation connects afresh";
}

// A server slow to let a client go (pyserial's example server takes up to 3 s) does not hold
// up the end of the operation: the close waits for it aside, and only a next open of the same
// address waits (bounded) for that.
TEST(NetworkPortOpen, AServerSlowToLetGoHoldsOnlyTheNextOpenAndThatBoundedly)
{
    const Listener listener(4);
    std::thread server([&listener] {
        // Clients are taken in turn, and the second is accepted only when the first has been held
        // for 3 s after its close.
        for (int client = 0; client < 2; ++client) {
            const int fd = ::accept(listener.fd(), nullptr, nullptr);
            char ignored[256];
            while (::read(fd, ignored, sizeof ignored) > 0) {}
            std::this_thread::sleep_for(3s);
            ::close(fd);
        }
    });
    PortOverride mapping(kPort, listener.Address("tcp"));
    CommPort port(kPort, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    Stopwatch watch;
    port.CloseCommPort();
    EXPECT_LT(watch.seconds(), 0.3);

    watch.restart();
    // Succeeds while the server still sits on the first client: the wait is given up well before
    // the 3 s are over, and the new connection is completed in the listener's queue.
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_GE(watch.seconds(), 0.4) << "the close was waited for";
    EXPECT_LT(watch.seconds(), 1.5);
    port.CloseCommPort();
    // Takes about six seconds, as the thread sleeps 3 s for each of the two clients.
    server.join();
}

// A resolver that answers after a while, as one on a slow network does.
template <int kMilliseconds>
int SlowResolver(const char* host, const char* service, const addrinfo* hints, addrinfo** found)
{
    // The delay is a template argument because the function keeps the signature of getaddrinfo,
    // which has no room for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kMilliseconds));
    return ::getaddrinfo(host, service, hints, found);
}

class SlowNames : public ::testing::Test {
protected:
    // The resolver is set apart from any port and would stay for later tests; the destructor takes
    // it back even when a test ends early.
    ~SlowNames() override { UseHostResolver(nullptr); }
};

TEST_F(SlowNames, TheLookUpHasABoundOfItsOwnAndTheConnectBoundStartsAfterIt)
{
    const Listener listener(4);
    const std::string address = "tcp://localhost:" + listener.Address("tcp").substr(16);
    PortOverride mapping(kPort, address);

    UseHostResolver(SlowResolver<5000>);
    CommPort port(kPort, 38400);
    Stopwatch watch;
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.openFailure().error, OpenError::HostSlow);
    EXPECT_GE(watch.seconds(), 1.9);
    EXPECT_LT(watch.seconds(), 3.5);

    // 1.5 s for the name leaves the connect its whole 2 s.
    UseHostResolver(SlowResolver<1500>);
    watch.restart();
    EXPECT_EQ(port.OpenCommPort(2000, true), 0) << port.openFailure().systemError;
    // Shows that the slow look-up was really waited for.
    EXPECT_GE(watch.seconds(), 1.4);
}

TEST_F(SlowNames, ACancelEndsTheLookUpAtOnce)
{
    UseHostResolver(SlowResolver<5000>);
    PortOverride mapping(kPort, "tcp://flowmeters.example:4001");
    CancelSignal cancel;
    CommPort port(kPort, 38400);
    port.WatchCancel(cancel.token());
    std::thread meanwhile([&] {
        std::this_thread::sleep_for(200ms);
        cancel.Raise();
    });
    const Stopwatch watch;
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    // Also well below the 2 s at which a slow look-up is given up by itself, so only the cancel
    // can have ended the open.
    EXPECT_LT(watch.seconds(), 0.2 + 0.5) << "a bound for a loaded machine; the aim is 100 ms";
    EXPECT_EQ(port.openFailure().systemError, ECANCELED);
    meanwhile.join();
}

}  // namespace
}  // namespace zqv
