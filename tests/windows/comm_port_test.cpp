// CommPort on Windows, against a simulated flowmeter behind a COM port. The simulator answers
// the presence probe "?\r?\r" with "OK\r\n" for each question mark (8 bytes) and says nothing
// unless asked, so the same port serves as a talking and as a silent line.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "serial/CancelSignal.h"
#include "serial/CommPort.h"
#include "tests/support/ComSimulator.h"
#include "tests/support/Stopwatch.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::RunningUnderWine;
using testing::SimulatorComPort;
using testing::Stopwatch;

constexpr const char* kOpenFailed = "Unable to CreateFile HANDLE for CommPort";
constexpr const char* kSetStateFailed = "SetCommState failed";
constexpr const char* kReadFailed = "ReadFile failed in ReadCommPort";
constexpr const char* kReadTimedOut = "ReadCommPort TimeOut";
constexpr const char* kWriteFailed = "WriteFile failed in WriteCommPort";
constexpr const char* kReadCancelled = "ReadCommPort cancelled";
constexpr const char* kWriteCancelled = "WriteCommPort cancelled";
constexpr const char kProbe[] = "?\r?\r";
constexpr const char kProbeAnswer[] = "OK\r\nOK\r\n";

DCB LineSettingsOf(const CommPort& port)
{
    DCB line{};
    line.DCBlength = sizeof line;
    EXPECT_TRUE(::GetCommState(reinterpret_cast<HANDLE>(port.handle()), &line));
    return line;
}

class OnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SimulatorComPort() == 0) GTEST_SKIP() << testing::kNoSimulator;
    }

    // Asks the probe and waits until its answer is surely in the input queue.
    void AskProbeAndLetTheAnswerArrive()
    {
        ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
        std::this_thread::sleep_for(500ms);
    }

    CommPort port{SimulatorComPort(), 38400};
};

TEST_F(OnSimulator, OpensAt38400With8N1AndExchangesBytes)
{
    ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();
    const DCB line = LineSettingsOf(port);
    EXPECT_EQ(line.BaudRate, 38400u);
    EXPECT_EQ(line.ByteSize, 8);
    EXPECT_EQ(line.Parity, NOPARITY);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
    EXPECT_TRUE(line.fBinary);

    ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
    char answer[9] = {};
    const Stopwatch watch;
    ASSERT_EQ(port.ReadCommPort(answer, std::uint32_t{8}), 0) << port.errorText();
    EXPECT_LT(watch.seconds(), 1.5) << "the read waited beyond its last byte";
    EXPECT_EQ(std::string(answer), kProbeAnswer);
    EXPECT_EQ(port.errorText(), "");
}

// Leaves the port's remembered state as another program may have left it, outside any
// CommPort, and gives that state as the port reports it.
DCB SetPortState(bool softwareFlow, bool hardwareFlow, bool abortOnError)
{
    const std::string device = "\\\\.\\COM" + std::to_string(SimulatorComPort());
    const HANDLE handle = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DCB line{};
    line.DCBlength = sizeof line;
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::GetCommState(handle, &line));
    line.fOutX = line.fInX = softwareFlow;
    line.fOutxCtsFlow = hardwareFlow;
    line.fRtsControl = hardwareFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    line.fAbortOnError = abortOnError;
    EXPECT_TRUE(::SetCommState(handle, &line));
    EXPECT_TRUE(::GetCommState(handle, &line));
    ::CloseHandle(handle);
    return line;
}

// XON/XOFF would swallow a stray 0x13 in a reply and stall every later write; an abort on
// error would fail every read after one line error. Hardware flow control is the port's.
TEST_F(OnSimulator, OpensWithoutSoftwareFlowControlOrAbortOnErrorAndKeepsTheHardwareOne)
{
    for (const bool hardwareFlow : {true, false}) {
        SCOPED_TRACE(hardwareFlow ? "hardware flow control on" : "hardware flow control off");
        const DCB before = SetPortState(true, hardwareFlow, true);
        ASSERT_TRUE(before.fOutX && before.fInX) << "the port did not keep XON/XOFF";
        ASSERT_EQ(bool(before.fOutxCtsFlow), hardwareFlow);
        ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();
        const DCB line = LineSettingsOf(port);
        EXPECT_FALSE(line.fOutX);
        EXPECT_FALSE(line.fInX);
        EXPECT_FALSE(line.fAbortOnError);
        EXPECT_EQ(line.fOutxCtsFlow, before.fOutxCtsFlow);
        EXPECT_EQ(line.fOutxDsrFlow, before.fOutxDsrFlow);
        EXPECT_EQ(line.fRtsControl, before.fRtsControl);
        EXPECT_EQ(line.fDtrControl, before.fDtrControl);
        port.CloseCommPort();
    }
}

TEST_F(OnSimulator, RequestedBaudOpensTheLineAtItsRateOrElse9600)
{
    // Rates that a pseudo-terminal behind Wine can take, and some that fall back.
    const std::pair<std::uint32_t, DWORD> cases[] = {
        {4800, 9600},   {0, 9600},      {110, 9600},      {12345, 9600},  {9600, 9600},
        {19200, 19200}, {57600, 57600}, {115200, 115200}, {38400, 38400},
    };
    for (const auto& [requested, set] : cases) {
        SCOPED_TRACE(requested);
        port.SetCommPort(SimulatorComPort(), requested);
        ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();
        EXPECT_EQ(LineSettingsOf(port).BaudRate, set);
        port.CloseCommPort();
    }
}

TEST_F(OnSimulator, ARateTheDriverDoesNotPutInPlaceFailsTheOpenAndLeavesThePortOpen)
{
    // 256000 is one of the rates asked for as they are; a driver that cannot run the line at
    // it (Wine on a pseudo-terminal keeps 38400 and reports success) must not pass for open.
    port.SetCommPort(SimulatorComPort(), 256000);
    if (port.OpenCommPort(2000, true) == 0) {
        EXPECT_EQ(LineSettingsOf(port).BaudRate, 256000u);
        return;
    }
    EXPECT_EQ(port.errorText(), kSetStateFailed);
    EXPECT_TRUE(port.isOpen());
    port.CloseCommPort();
    EXPECT_FALSE(port.isOpen());

    port.SetCommPort(SimulatorComPort(), 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 0) << "the failed open kept the port";
}

TEST_F(OnSimulator, OpenDiscardsWhatTheDeviceSentBefore)
{
    ASSERT_EQ(port.OpenCommPort(0, false), 0);
    AskProbeAndLetTheAnswerArrive();
    port.CloseCommPort();
    ASSERT_EQ(port.OpenCommPort(0, false), 0);
    char answer[16] = {};
    std::uint32_t count = sizeof answer;
    EXPECT_EQ(port.ReadCommPort(answer, &count), 0);
    EXPECT_EQ(count, 0u) << "read what came before the open: " << std::string(answer, count);

    // The same read without the open in between does find the answer.
    AskProbeAndLetTheAnswerArrive();
    count = sizeof answer;
    EXPECT_EQ(port.ReadCommPort(answer, &count), 0);
    EXPECT_EQ(std::string(answer, count), kProbeAnswer);
}

TEST_F(OnSimulator, WaitingForTheCountEndsAfterTenMsAByteAndTheReadTimeOut)
{
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    char buffer[13] = {};

    // A silent line: one byte wanted, 2010 ms allowed, nothing came; still a success.
    std::uint32_t count = 1;
    Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(watch.seconds(), 1.9);
    EXPECT_LE(watch.seconds(), 3.5);
    EXPECT_EQ(port.errorText(), "");

    // 12 wanted, 8 came: 2120 ms, and the exact form calls it a time-out.
    ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
    watch.restart();
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{12}), 1);
    EXPECT_GE(watch.seconds(), 1.9);
    EXPECT_LE(watch.seconds(), 3.6);
    EXPECT_EQ(port.errorText(), kReadTimedOut);
    EXPECT_EQ(std::string(buffer), kProbeAnswer);
}

TEST_F(OnSimulator, QuietReadFailsShortOfItsCountAndKeepsTheEarlierText)
{
    char buffer[13] = {};
    ASSERT_EQ(port.ReadCommPort(buffer, std::uint32_t{1}), 1);  // on the closed port
    ASSERT_EQ(port.errorText(), kReadFailed);

    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
    EXPECT_EQ(port.ReadCommPortQuiet(buffer, 12), 1);
    EXPECT_EQ(std::string(buffer), kProbeAnswer);
    EXPECT_EQ(port.errorText(), kReadFailed);

    ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
    EXPECT_EQ(port.ReadCommPortQuiet(buffer, 8), 0);
    EXPECT_EQ(port.errorText(), kReadFailed) << "a success replaced the text";
}

TEST_F(OnSimulator, WithoutWaitingForTheCountAReadTakesWhatIsThereOrTheFirstBytes)
{
    char buffer[16] = {};

    // Time-out 0: at once, whatever is there, here nothing.
    ASSERT_EQ(port.OpenCommPort(0, false), 0);
    std::uint32_t count = sizeof buffer;
    Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_LT(watch.seconds(), 1.0);

    // A time-out: a silent line gives nothing once it has passed.
    port.CloseCommPort();
    ASSERT_EQ(port.OpenCommPort(1000, false), 0);
    count = sizeof buffer;
    watch.restart();
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(watch.seconds(), 0.9);
    EXPECT_LE(watch.seconds(), 2.5);

    // Bytes that come end the wait long before the time-out, though fewer than wanted.
    port.CloseCommPort();
    ASSERT_EQ(port.OpenCommPort(4000, false), 0);
    ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
    count = sizeof buffer;
    watch.restart();
    EXPECT_EQ(port.ReadCommPort(buffer, &count), 0);
    EXPECT_GT(count, 0u);
    EXPECT_LT(watch.seconds(), 2.5) << "the read waited out its time-out though bytes came";
    EXPECT_EQ(std::string(buffer, count), std::string(kProbeAnswer).substr(0, count));
}

TEST_F(OnSimulator, OnlyOneOpenHoldsThePort)
{
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine opens a COM port without exclusive mode: a second open succeeds";
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    CommPort second(SimulatorComPort(), 38400);
    EXPECT_EQ(second.OpenCommPort(2000, true), 1);
    EXPECT_EQ(second.errorText(), kOpenFailed);
    EXPECT_EQ(second.openFailure().error, OpenError::Busy);
    EXPECT_FALSE(second.isOpen());

    port.CloseCommPort();
    EXPECT_EQ(second.OpenCommPort(2000, true), 0) << "the port stayed held after its close";
}

TEST_F(OnSimulator, ARaisedCancelFailsReadsAndWritesAtOnceUntilCleared)
{
    CancelSignal cancel;
    port.WatchCancel(cancel.token());
    ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();
    cancel.Raise();

    EXPECT_EQ(port.WriteCommPort(kProbe, 4), 1);
    EXPECT_EQ(port.errorText(), kWriteCancelled);
    char buffer[9] = {};
    const Stopwatch watch;
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{8}), 1);
    EXPECT_LT(watch.seconds(), 1.5) << "the read waited though the cancel was raised";
    EXPECT_EQ(port.errorText(), kReadCancelled);
    EXPECT_EQ(port.ReadCommPortQuiet(buffer, 8), 1);

    cancel.Clear();
    ASSERT_EQ(port.WriteCommPort(kProbe, 4), 0);
    EXPECT_EQ(port.ReadCommPort(buffer, std::uint32_t{8}), 0) << port.errorText();
    EXPECT_EQ(std::string(buffer), kProbeAnswer);
}

TEST(CommPortOnWindows, APortWithoutADeviceDoesNotOpen)
{
    for (const int portNumber : {0, 99}) {
        SCOPED_TRACE(portNumber);
        CommPort port(portNumber, 38400);
        EXPECT_EQ(port.OpenCommPort(2000, true), 1);
        EXPECT_EQ(port.errorText(), kOpenFailed);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.handle(), CommPort::kClosed);
    }
}

TEST(CommPortOnWindows, AClosedPortFailsReadsAndWritesWithTheirTexts)
{
    CommPort port(99, 38400);
    char byte = 0;
    std::uint32_t count = 1;
    EXPECT_EQ(port.ReadCommPort(&byte, &count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.errorText(), kReadFailed);
    EXPECT_EQ(port.WriteCommPort("?\r", 2), 1);
    EXPECT_EQ(port.errorText(), kWriteFailed);
    EXPECT_EQ(port.ReadCommPortQuiet(&byte, 1), 1);
    EXPECT_EQ(port.errorText(), kWriteFailed);
    port.CloseCommPort();  // on a closed port: nothing
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace zqv
