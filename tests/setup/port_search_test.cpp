// The search behind Find and zqv --all, against simulated flowmeters, a silent line, a missing
// device, a device another program holds and a device server, each mapped to a port.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "serial/PortAssignment.h"
#include "setup/PortSearch.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FailingThreadStart.h"
#include "tests/support/Descriptors.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/Minicom.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Ser2net.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::PortOverride;

constexpr std::uint32_t kBaud = 38400;
// The probe, then the two identity queries: all that a search ever writes to a flowmeter.
constexpr std::string_view kSearchTraffic = "?\r?\rSN\rMN\r";

// A computer with no serial device of its own: only the ports a test maps stand for anything.
class PortSearchTest : public ::testing::Test {
protected:
    PortSearchTest() { SetSystemRoot(computer.root().string()); }
    ~PortSearchTest() override { SetSystemRoot(formerRoot); }

    void Map(int port, const std::string& path)
    {
        mappings.push_back(std::make_unique<PortOverride>(port, path));
    }

    static std::unique_ptr<sim::PtyFlowmeter> Flowmeter(const std::string& serial,
                                                        const std::string& model,
                                                        bool twelveByteAnswer = true)
    {
        sim::Options options;
        options.twelveByteProbeAnswer = twelveByteAnswer;
        auto flowmeter = std::make_unique<sim::PtyFlowmeter>(options);
        flowmeter->setIdentity({serial, model, "01/02/2026"});
        return flowmeter;
    }

    testing::FakeDeviceTree computer;
    std::string formerRoot = SystemRoot();
    std::vector<std::unique_ptr<PortOverride>> mappings;
};

TEST_F(PortSearchTest, OneFlowmeterAmongASilentLineAMissingDeviceAndAHeldDevice)
{
    if (!testing::Minicom::Installed()) GTEST_SKIP() << "minicom and script come with ./test";
    testing::PtyPair silent;
    const auto held = Flowmeter("59-000001", "5975");
    const auto flowmeter = Flowmeter("59-315620", "5975");
    testing::Minicom minicom(held->devicePath());
    ASSERT_NE(minicom.pid(), 0) << "minicom did not open the device";
    Map(1, silent.devicePath());
    Map(2, "/nonexistent/ttyUSB7");
    Map(3, held->devicePath());
    Map(4, flowmeter->devicePath());

    std::mutex mutex;
    std::map<int, std::vector<PortAnswer>> heard;
    const auto findings = SearchPorts(AssignPorts(), kBaud, {}, [&](const PortFinding& finding) {
        std::lock_guard lock(mutex);
        heard[finding.portNumber].push_back(finding.answer);
    });

    ASSERT_EQ(findings.size(), 4u) << "COM5 to COM8 stand for nothing and are not asked";
    EXPECT_EQ(findings[0].answer, PortAnswer::NoFlowmeter);
    EXPECT_EQ(findings[1].answer, PortAnswer::NotAsked);
    EXPECT_EQ(findings[1].failure.error, OpenError::Missing);
    EXPECT_EQ(findings[2].answer, PortAnswer::NotAsked);
    EXPECT_EQ(findings[2].failure.error, OpenError::Busy);
    EXPECT_EQ(findings[2].failure.holderName, "minicom");
    EXPECT_EQ(findings[3].answer, PortAnswer::Flowmeter);
    EXPECT_EQ(findings[3].serialNumber, "59-315620");
    EXPECT_EQ(findings[3].modelNumber, "5975");
    for (int port = 1; port <= 4; ++port) {
        EXPECT_EQ(findings[port - 1].portNumber, port);
        EXPECT_EQ(heard[port], (std::vector{PortAnswer::Looking, findings[port - 1].answer}))
            << "COM" << port;
    }

    EXPECT_EQ(silent.receive(64, 300ms), "?\r?\r") << "the silent line heard the probe only";
    // minicom may send a byte of its own; every command of ours ends with a carriage return.
    EXPECT_EQ(held->transcript().find('\r'), std::string::npos) << "the held device was not opened";
    EXPECT_EQ(flowmeter->transcript(), kSearchTraffic);
}

// A port whose thread the system would not start is named so, and nothing goes out on it;
// the ports whose threads started are searched as ever.
TEST_F(PortSearchTest, APortWhoseThreadCannotStartIsNamedAndNeverWrittenTo)
{
    const auto first = Flowmeter("58-100200", "5810");
    const auto second = Flowmeter("59-315620", "5975");
    const auto third = Flowmeter("59-315621", "5975");
    Map(2, first->devicePath());
    Map(3, second->devicePath());
    Map(6, third->devicePath());

    std::mutex mutex;
    std::map<int, std::vector<PortAnswer>> heard;
    const auto findings = SearchPorts(
        AssignPorts(), kBaud, {},
        [&](const PortFinding& finding) {
            std::lock_guard lock(mutex);
            heard[finding.portNumber].push_back(finding.answer);
        },
        testing::FailingAfter(1));

    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].answer, PortAnswer::Flowmeter);
    EXPECT_EQ(findings[0].serialNumber, "58-100200");
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_EQ(findings[i].answer, PortAnswer::NotStarted);
        EXPECT_EQ(findings[i].failure.systemError, EAGAIN);
        EXPECT_EQ(heard[findings[i].portNumber], std::vector{PortAnswer::NotStarted});
    }
    EXPECT_EQ(first->transcript(), kSearchTraffic);
    EXPECT_EQ(second->transcript(), "");
    EXPECT_EQ(third->transcript(), "");
    EXPECT_EQ(NotStartedText(findings),
              "cannot start 2 jobs: Resource temporarily unavailable; ran 1");
    EXPECT_EQ(NotStartedText(SearchPorts(AssignPorts(), kBaud)), "");
}

TEST_F(PortSearchTest, TwoFlowmetersAreBothNamed)
{
    const auto first = Flowmeter("58-100200", "5810");
    const auto second = Flowmeter("59-315620", "5975", /*twelveByteAnswer=*/false);
    Map(2, first->devicePath());
    Map(7, second->devicePath());

    const auto findings = SearchPorts(AssignPorts(), kBaud);

    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].portNumber, 2);
    EXPECT_EQ(findings[0].answer, PortAnswer::Flowmeter);
    EXPECT_EQ(findings[0].serialNumber, "58-100200");
    EXPECT_EQ(findings[0].modelNumber, "5810");
    EXPECT_EQ(findings[1].portNumber, 7);
    EXPECT_EQ(findings[1].answer, PortAnswer::Flowmeter);
    EXPECT_EQ(findings[1].serialNumber, "59-315620");
    EXPECT_EQ(first->transcript(), kSearchTraffic);
    EXPECT_EQ(second->transcript(), kSearchTraffic);
}

// A port mapped to something that is not a serial device is not even opened: opening some
// devices does something by itself, and a search must not open what it cannot ask.
TEST_F(PortSearchTest, WhatIsNotASerialDeviceIsNotOpened)
{
    const std::string file = (computer.root() / "not-a-serial-device").string();
    ASSERT_TRUE(std::ofstream(file).good());
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(::inotify_add_watch(opens, file.c_str(), IN_OPEN), 0);
    Map(5, file);

    const auto findings = SearchPorts(AssignPorts(), kBaud);

    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].answer, PortAnswer::NotAsked);
    EXPECT_EQ(findings[0].failure.error, OpenError::NotSerial);
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(opens, events, sizeof events), 0) << "the file was opened";
    ::close(opens);
}

// Every port waits at once: the short probe answer of a real instrument costs its whole wait
// once, not once per port. The bound is wide for a loaded machine; the bench measures it.
TEST_F(PortSearchTest, PortsAreAskedAtOnce)
{
    std::vector<std::unique_ptr<sim::PtyFlowmeter>> flowmeters;
    for (int port = 1; port <= 8; ++port) {
        flowmeters.push_back(Flowmeter("59-00000" + std::to_string(port), "5975", false));
        Map(port, flowmeters.back()->devicePath());
    }
    const testing::Stopwatch watch;
    const auto findings = SearchPorts(AssignPorts(), kBaud);
    EXPECT_LT(watch.seconds(), 5.0) << "eight waits of 2 s one after the other would take 16 s";
    ASSERT_EQ(findings.size(), 8u);
    for (const PortFinding& finding : findings) {
        EXPECT_EQ(finding.answer, PortAnswer::Flowmeter) << "COM" << finding.portNumber;
        EXPECT_EQ(finding.serialNumber, "59-00000" + std::to_string(finding.portNumber));
    }
}

TEST_F(PortSearchTest, ACancelEndsEveryWaitAndClosesEveryPort)
{
    testing::PtyPair silent;
    const auto slow = Flowmeter("59-315620", "5975", /*twelveByteAnswer=*/false);
    Map(1, silent.devicePath());
    Map(2, slow->devicePath());
    CancelSignal cancel;
    const std::size_t descriptors = testing::CountOpenDescriptors();
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);  // both probes are waiting for their answers
        cancel.Raise();
    });
    const auto findings = SearchPorts(AssignPorts(), kBaud, cancel.token());
    const testing::Stopwatch sinceReturn;
    stopper.join();

    ASSERT_EQ(findings.size(), 2u);
    for (const PortFinding& finding : findings)
        EXPECT_EQ(finding.answer, PortAnswer::Cancelled) << "COM" << finding.portNumber;
    EXPECT_LT(sinceReturn.seconds(), 1.0) << "the search returned long after the probes' 2 s";
    EXPECT_EQ(testing::CountOpenDescriptors(), descriptors);
    EXPECT_EQ(slow->transcript(), "?\r?\r");
}

TEST_F(PortSearchTest, AFlowmeterBehindADeviceServerIsFoundLikeADevice)
{
    if (!testing::Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    const auto flowmeter = Flowmeter("59-315620", "5975");
    testing::Ser2net server({flowmeter->devicePath()});
    ASSERT_EQ(server.problem(), "");
    Map(3, server.rfc2217(0));
    Map(4, "tcp://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()));

    const auto findings = SearchPorts(AssignPorts(), kBaud);

    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].answer, PortAnswer::Flowmeter);
    EXPECT_EQ(findings[0].serialNumber, "59-315620");
    EXPECT_EQ(findings[0].device, server.rfc2217(0));
    EXPECT_EQ(findings[1].answer, PortAnswer::NotAsked);
    EXPECT_EQ(findings[1].failure.error, OpenError::ConnectionRefused);
    EXPECT_EQ(flowmeter->transcript(), kSearchTraffic);
}

}  // namespace
}  // namespace zqv
