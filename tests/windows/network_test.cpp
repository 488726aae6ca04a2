// A port on a serial device server, through Winsock: the Windows stage puts ser2net on this
// machine's loopback in front of simulated flowmeters and names a raw and a Telnet address
// in ZQV_SER2NET_TCP and ZQV_SER2NET_RFC2217. The simulators answer the presence probe with
// "OK\r\n" for each question mark and say nothing unless asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "serial/CancelSignal.h"
#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "serial/PortAssignment.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::Stopwatch;

// Numbers outside COM1 to COM8, so that no COM port of the stage is taken.
constexpr int kPort = 11;
constexpr int kSecondPort = 12;

std::string Address(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

class ThroughWinsock : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (address.empty()) GTEST_SKIP() << "no device server named in " << GetParam();
        SetPortDevice(kPort, address);
    }
    void TearDown() override { ClearPortDevices(); }

    std::string address = Address(GetParam());
    CommPort port{kPort, 38400};
};

INSTANTIATE_TEST_SUITE_P(Schemes, ThroughWinsock,
                         ::testing::Values("ZQV_SER2NET_TCP", "ZQV_SER2NET_RFC2217"),
                         [](const auto& info) {
                             return std::string(info.param).ends_with("TCP") ? "tcp" : "rfc2217";
                         });

TEST_P(ThroughWinsock, ExchangesBytesAndTimesOutOnSilence)
{
    ASSERT_EQ(port.OpenCommPort(2000, true), 0)
        << port.errorText() << ", cause " << int(port.openFailure().error);
    ASSERT_EQ(port.WriteCommPort("?\r?\r", 4), 0);
    char answer[9] = {};
    ASSERT_EQ(port.ReadCommPort(answer, std::uint32_t{8}), 0) << port.errorText();
    EXPECT_EQ(std::string(answer), "OK\r\nOK\r\n");

    port.SetReadTimeout(300);
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(answer, std::uint32_t{1}), 1);
    EXPECT_EQ(port.errorText(), port_text::kReadTimedOut);
    EXPECT_GE(watch.seconds(), 0.29);
}

TEST_P(ThroughWinsock, ASecondClientIsToldTheAddressIsInUse)
{
    ASSERT_EQ(port.OpenCommPort(2000, true), 0)
        << port.errorText() << ", cause " << int(port.openFailure().error);
    SetPortDevice(kSecondPort, address);
    CommPort other(kSecondPort, 38400);
    EXPECT_EQ(other.OpenCommPort(2000, true), 1);
    EXPECT_EQ(other.errorText(), port_text::kOpenFailed);
    EXPECT_EQ(other.openFailure().error, OpenError::Busy);
}

TEST_P(ThroughWinsock, ACancelEndsAWaitingReadAtOnce)
{
    CancelSignal cancel;
    port.WatchCancel(cancel.token());
    ASSERT_EQ(port.OpenCommPort(10000, true), 0) << port.errorText();
    std::thread raiser([&] {
        std::this_thread::sleep_for(200ms);
        cancel.Raise();
    });
    char reply[4];
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(reply, 4u), 1);
    EXPECT_EQ(port.errorText(), port_text::kReadCancelled);
    EXPECT_LT(watch.seconds(), 1.5);
    raiser.join();
}

TEST(WinsockOpen, SaysWhyAnAddressDidNotOpen)
{
    const std::pair<std::string, OpenError> cases[] = {
        {"tcp://127.0.0.1:1", OpenError::ConnectionRefused},
        {"rfc2217://no-such-host.invalid:4001", OpenError::HostUnknown},
    };
    for (const auto& [address, error] : cases) {
        SetPortDevice(kPort, address);
        CommPort port(kPort, 38400);
        EXPECT_EQ(port.OpenCommPort(2000, true), 1) << address;
        EXPECT_EQ(port.errorText(), port_text::kOpenFailed);
        EXPECT_EQ(port.openFailure().error, error) << address;
        EXPECT_EQ(port.openFailure().device, address);
    }
    ClearPortDevices();
}

}  // namespace
}  // namespace zqv
