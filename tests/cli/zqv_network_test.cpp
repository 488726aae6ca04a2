/*
 * Runs the zqv program as a separate process against network ports and checks its exit status, its
 * output and how soon it ends. Simulated flowmeters behind ser2net serve the ordinary cases, and a
 * small TCP server in a thread plays a peer that floods the line. Tests that interrupt a run first
 * poll the simulator's transcript or the server's flag until zqv has got far enough, then raise
 * the signal or drop the connection, so the time measured is the reaction alone. The statuses
 * expected are 0 for success, 2 for a usage error, 3 for a flowmeter that can't be reached or
 * gives no identity, and 6 after Ctrl+C.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "sim/PtyFlowmeter.h"
#include "tests/cli/PortsInProfile.h"
#include "tests/support/Ser2net.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::FreeLoopbackPort;
using testing::RunZqv;
using testing::Ser2net;
using testing::ZqvRun;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Flowmeters behind one ser2net, named on the command line by their addresses.
class ZqvOverTheNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure here keeps the test body from running. The server member is
        // constructed before SetUp, so it exists even where ser2net is not installed.
        if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
        ASSERT_EQ(server.problem(), "");
    }

    // Both simulators must be declared before the server: its initializer takes their device
    // paths, and destruction in reverse order ends the server while their devices still exist.
    sim::PtyFlowmeter first;
    sim::PtyFlowmeter second;
    Ser2net server{{first.devicePath(), second.devicePath()}};
};

TEST_F(ZqvOverTheNetwork, IdentifiesSeveralAddressesAtOnceAsItDoesDevices)
{
    // Different serial numbers let the output show which address gave which answer.
    first.setIdentity({"59700001", "5975", "2026-01-15"});
    second.setIdentity({"59700002", "5975", "2026-01-15"});
    const ZqvRun run =
        RunZqv(ZQV_CLI, {"identify", "--port", Q(server.tcp(0)), "--port", Q(server.rfc2217(1))});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("59700001"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("59700002"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(server.rfc2217(1)), std::string::npos) << run.out;

    // The summary's columns fit an address of 25 characters: each serial number starts under
    // its heading.
    const std::size_t heading = run.out.find("\nPORT ");
    ASSERT_NE(heading, std::string::npos) << run.out;
    // Cuts out the heading line without its newlines. With the match at 100 and the next newline
    // at 160, it takes 59 characters from 101.
    const std::string header =
        run.out.substr(heading + 1, run.out.find('\n', heading + 1) - heading - 1);
    const std::size_t column = header.find("SERIAL NUMBER");
    for (const auto& [address, serial] :
         {std::pair{server.tcp(0), "59700001"}, std::pair{server.rfc2217(1), "59700002"}}) {
        // The search starts at the heading, so an address printed earlier is not taken for its
        // row. The space after the address makes it match as a whole word.
        const std::size_t row = run.out.find("\n" + address + " ", heading);
        ASSERT_NE(row, std::string::npos) << run.out;
        // The match begins at the newline, so row + 1 is the row's first character; the 8 is the
        // length of a serial number.
        EXPECT_EQ(run.out.substr(row + 1 + column, 8), serial) << run.out;
    }
}

TEST_F(ZqvOverTheNetwork, CtrlCEndsTheWaitAtOnce)
{
    sim::Faults faults;
    // No command gets an answer, so the first query leaves zqv waiting until its deadline.
    faults.silentAfterCommands = 0;
    first.setFaults(faults);
    QProcess zqv;
    zqv.setStandardInputFile(QProcess::nullDevice());
    zqv.start(ZQV_CLI, {"identify", "--port", Q(server.rfc2217(0))});
    ASSERT_TRUE(zqv.waitForStarted());
    // Polls for at least 10 seconds (2000 times 5 ms). A signal raised before SN arrives would
    // test the start of the program, not the wait for an answer.
    for (int i = 0; i < 2000 && first.transcript().find("SN\r") == std::string::npos; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_NE(first.transcript().find("SN\r"), std::string::npos) << first.transcript();
    const auto raised = std::chrono::steady_clock::now();
    ::kill(pid_t(zqv.processId()), SIGINT);
    ASSERT_TRUE(zqv.waitForFinished(30000));
    EXPECT_LT(std::chrono::steady_clock::now() - raised, 3s) << "not the 10-second deadline";
    // A normal exit shows that zqv handled SIGINT and ended by itself; the signal's default action
    // would count as a crash.
    EXPECT_EQ(zqv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zqv.exitCode(), 6);
}

// A connection that drops in the middle of a send is a lost line: zqv ends at once, without
// the 10-second deadline, says so, names the setting awaited as "no answer" and those never
// written as "not sent", and sends no SAVE.
TEST_F(ZqvOverTheNetwork, ADroppedConnectionEndsTheSendAtOnce)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("f.json");
    {
        // The inner scope closes the file, which flushes it to disk before zqv reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9, "analog_span": 30}})");
    }
    // The read's 13 command lines, then RSR, 2 ms and the update rate; the span goes unanswered.
    sim::Faults faults;
    // 16 command lines are answered; the 17th, SAS030 for the span of 30, is the first to get
    // none.
    faults.silentAfterCommands = 13 + 3;
    first.setFaults(faults);
    QProcess zqv;
    zqv.start(ZQV_CLI, {"apply", "--yes", "--port", Q(server.tcp(0)), file});
    ASSERT_TRUE(zqv.waitForStarted());
    for (int i = 0; i < 4000 && !first.transcript().ends_with("SAS030\r"); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(first.transcript().ends_with("SAS030\r")) << first.transcript();
    const auto dropped = std::chrono::steady_clock::now();
    // Stopped while zqv still awaits the answer to SAS030, so the loss falls within a send.
    server.Stop();
    ASSERT_TRUE(zqv.waitForFinished(30000));
    EXPECT_LT(std::chrono::steady_clock::now() - dropped, 5s) << "not the 10-second deadline";
    const std::string err = zqv.readAllStandardError().toStdString();
    EXPECT_EQ(zqv.exitCode(), 3) << err;
    EXPECT_NE(err.find(server.tcp(0) + ": the line to the flowmeter was lost\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("no answer: analog_span\n"), std::string::npos) << err;
    EXPECT_NE(err.find("not sent: sample_rate: the line was lost\n"), std::string::npos) << err;
    // The transcript still ends with the same command after zqv has exited, so neither SAVE nor
    // another setting followed it.
    EXPECT_TRUE(first.transcript().ends_with("SAS030\r")) << first.transcript();
    EXPECT_EQ(first.saved().sampleRate, 250);
}

// A raw TCP server that answers the presence probe with 12 bytes, as a flowmeter may, and
// then sends `piece` over and over without pause, whatever it is asked.
class FloodingServer {
public:
    // The address is zeroed, so port 0 lets the system pick a free port, which getsockname then
    // reads back. The thread starts last, when the socket is listening and the port is known.
    explicit FloodingServer(std::string piece) : m_piece(std::move(piece))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        ::listen(m_listener, 1);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FloodingServer()
    {
        // The flag ends the loops in Serve. The join comes before the close because the thread
        // still uses the listening socket.
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }
    QString address() const { return "tcp://127.0.0.1:" + QString::number(m_port); }
    bool probed() const { return m_probed; }

private:
    void Serve()
    {
        pollfd listening{m_listener, POLLIN, 0};
        // Waits in steps of 10 ms so that a stop is noticed even if no client connects.
        while (!m_stopping && ::poll(&listening, 1, 10) <= 0) {}
        if (m_stopping) return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        std::string asked;
        // Compares everything received so far, so the probe must be the first four bytes. A read
        // that returns 0 or an error also ends the loop.
        for (char byte = 0; !m_stopping && asked != "?\r?\r" && ::read(client, &byte, 1) == 1;)
            asked += byte;
        const std::string answer = "0123456\rOK\r\n";
        (void)!::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        // Set after the answer is sent, so a test that sees it knows the probe is over.
        m_probed = true;
        std::string flood;
        while (flood.size() < 4096) flood += m_piece;
        ::fcntl(client, F_SETFL, O_NONBLOCK);
        // The socket no longer blocks, so a full send buffer gives EAGAIN and the loop comes round
        // to check the flag again. Any other send error means the client is gone.
        while (!m_stopping) {
            char drained[256];
            // Takes in and discards zqv's queries, so that unread input doesn't pile up.
            while (::read(client, drained, sizeof drained) > 0) {}
            if (::send(client, flood.data(), flood.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                break;
            // Waits up to 1 ms for room in the send buffer, which keeps the loop from spinning.
            pollfd room{client, POLLOUT, 0};
            ::poll(&room, 1, 1);
        }
        ::close(client);
    }

    std::string m_piece;
    int m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int m_port = 0;
    // The two flags are atomic because the test's thread and the serving thread share them.
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_probed = false;
    std::thread m_thread;
};

// A server that never stops sending: a flood of "OK" lines answers no query, so identify
// ends at once without an identity; a reply line that never ends (carriage returns alone) is
// ended by Ctrl+C at once, not by the 10-second deadline of each query.
TEST(ZqvNetworkPort, ALineThatNeverStopsSendingEndsAtOnceOrAtCtrlC)
{
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "carriage returns, Ctrl+C" : "OK lines");
        FloodingServer server(interrupted ? "\r" : "OK\r\n");
        QProcess zqv;
        zqv.setStandardInputFile(QProcess::nullDevice());
        zqv.start(ZQV_CLI, {"identify", "--port", server.address()});
        ASSERT_TRUE(zqv.waitForStarted());
        for (int i = 0; i < 2000 && !server.probed(); ++i) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(server.probed());
        // Gives zqv time to meet the flood after the probe. In the "OK" case it may have exited by
        // now, and the wait below then returns at once.
        std::this_thread::sleep_for(300ms);
        const auto signalled = std::chrono::steady_clock::now();
        if (interrupted) ::kill(pid_t(zqv.processId()), SIGINT);
        ASSERT_TRUE(zqv.waitForFinished(30000));
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s) << "a deadline was waited out";
        EXPECT_EQ(zqv.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zqv.exitCode(), interrupted ? 6 : 3);
        const std::string err = zqv.readAllStandardError().toStdString();
        if (!interrupted) {
            EXPECT_NE(err.find("no answer: serial_number\n"), std::string::npos) << err;
        }
    }
}

TEST(ZqvNetworkPort, ARefusedConnectionExitsThreeWithTheCause)
{
    const std::string address = "tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    const ZqvRun run = RunZqv(ZQV_CLI, {"identify", "--port", Q(address)});
    EXPECT_EQ(run.status, 3);
    // The whole of the error output is compared, so an extra line would fail too.
    EXPECT_EQ(run.err, address + ": The flowmeter was not found.\n  The connection to " + address +
                           " was refused.\n");
}

// One server port is one device, whatever name reaches it and whichever way it is spoken to.
TEST(ZqvNetworkPort, TwoNamesOfOneServerPortAreOneDevice)
{
    const std::string port = std::to_string(FreeLoopbackPort());
    const ZqvRun run = RunZqv(ZQV_CLI, {"identify", "--port", Q("tcp://127.0.0.1:" + port),
                                        "--port", Q("rfc2217://localhost:" + port)});
    // Nothing needs to listen on this port: status 2, not the 3 of a refused connection, shows
    // that the clash is found from the addresses.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "zqv: --port: tcp://127.0.0.1:" + port + " and rfc2217://localhost:" + port +
                           " are the same device\n");
}

TEST(ZqvNetworkPort, PortsListsAConfiguredAddressAsUntried)
{
    const PortsInProfile ports({{5, "rfc2217://10.0.0.7:4001"}}, false);

    ZqvRun run = RunZqv(ZQV_CLI, {"ports"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Listing the ports makes no connection, so both columns say "untried" rather than yes or no.
    EXPECT_NE(run.out.find("COM5   rfc2217://10.0.0.7:4001                  untried  untried   "
                           "network port (RFC 2217)\n"),
              std::string::npos)
        << run.out;

    run = RunZqv(ZQV_CLI, {"ports", "--json"});
    // Null is the JSON form of "untried"; false would claim that an attempt had failed.
    EXPECT_NE(run.out.find(R"("can_open": null,)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("present": null,)"), std::string::npos) << run.out;
}

// Caught where it is given, before anything is opened: a usage error that says what is wrong.
TEST(ZqvNetworkPort, AMalformedAddressIsAUsageErrorThatSaysWhatIsMissing)
{
    struct Case {
        QStringList arguments;
        std::string error;
    };
    // Port 0 lies just below the accepted range of 1 to 65535.
    const PortsInProfile ports({{5, "rfc2217://serial-server:0"}}, false);
    // The first two addresses come from the command line. The third is reached through COM5, so
    // its message must name both the port given and the configured address behind it.
    const Case cases[] = {
        {{"read", "--port", "tcp://127.0.0.1"},
         "--port: tcp://127.0.0.1: no port number after the host (HOST:PORT)"},
        {{"read", "--port", "rfc2217://:4001"},
         "--port: rfc2217://:4001: no host before the port number"},
        {{"identify", "--port", "COM5"},
         "--port: COM5 is rfc2217://serial-server:0 ([Ports]): the port number is not one from 1 "
         "to 65535"},
    };
    for (const Case& c : cases) {
        const ZqvRun run = RunZqv(ZQV_CLI, c.arguments);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace zqv
