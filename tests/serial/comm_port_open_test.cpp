/*
 * Exercises how CommPort takes, sets up and gives back its device. A port number is first resolved
 * to a device path, which the tests replace through overrides; the open then claims the device
 * exclusively and sets the line, and a close, a destructor or a change of port releases it. Most
 * tests use a pseudo-terminal and read its state through the pair's own descriptor. Descriptor
 * counts taken before and after show whether a failed or finished open left anything behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/posix/LineSpeed.h"
#include "serial/PortAssignment.h"
#include "tests/support/Descriptors.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"

namespace zqv {
namespace {

using testing::CountOpenDescriptors;
using testing::FakeDeviceTree;
using testing::PortOverride;
using testing::PtyPair;

constexpr int kPort = 3;
constexpr const char* kOpenFailed = "Unable to CreateFile HANDLE for CommPort";

class CommPortOpen : public ::testing::Test {
protected:
    PtyPair pty;
    PortOverride mapping{kPort, pty.devicePath()};
};

TEST(PortDevices, OverridesReplaceAPortsDeviceUntilRemoved)
{
    // An empty device tree keeps the machine's real serial ports out, so a port without an
    // override has no path.
    FakeDeviceTree nothingPresent;
    SetSystemRoot(nothingPresent.root().string());
    EXPECT_EQ(DevicePathForPort(2), "");

    SetPortDevice(2, "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPort(2), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPort(3), "");
    SetPortDevice(2, "");
    EXPECT_EQ(DevicePathForPort(2), "");

    SetPortDevice(4, "/tmp/a");
    SetPortDevice(5, "/tmp/b");
    ClearPortDevices();
    EXPECT_EQ(DevicePathForPort(4), "");
    EXPECT_EQ(DevicePathForPort(5), "");
    // The system root is shared by the whole process, so it is put back for the tests that follow.
    SetSystemRoot("/");
}

TEST_F(CommPortOpen, OpensEightBitsNoParityOneStopBitRawAndCloses)
{
    CommPort port(kPort, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.errorText(), "");

    termios t{};
    // Line settings belong to the terminal and not to one descriptor, so the pair's descriptor
    // shows what the port has set.
    ASSERT_EQ(tcgetattr(pty.deviceSideFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B38400);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // With VMIN 1 and VTIME 0 the terminal adds no timer of its own, so read time-outs have to
    // come from the port's code.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    port.CloseCommPort();
    EXPECT_FALSE(port.isOpen());
    port.CloseCommPort();  // closing a closed port does nothing
    EXPECT_FALSE(port.isOpen());
}

TEST_F(CommPortOpen, BaudTableSetsTheLineSpeed)
{
    struct Case {
        std::uint32_t requested;
        std::uint32_t expected;
    };
    // Arbitrary rates between constant ones, so that each open has to undo the one before.
    const Case cases[] = {{4800, 9600},     {14400, 14400}, {38400, 38400},   {0, 9600},
                          {56000, 56000},   {57600, 57600}, {128000, 128000}, {115200, 115200},
                          {256000, 256000}, {19200, 19200}, {110, 9600},      {9600, 9600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // The port is destroyed at the end of each round, which frees the device for the next
        // open.
        CommPort port(kPort, c.requested);
        ASSERT_EQ(port.OpenCommPort(2000, true), 0);
        // Rates such as 14400 and 128000 have no termios constant, so the speeds are compared as
        // plain numbers.
        const auto speeds = ReadLineSpeeds(pty.deviceSideFd());
        ASSERT_TRUE(speeds.has_value());
        EXPECT_EQ(speeds->output, c.expected);
        EXPECT_EQ(speeds->input, c.expected);
    }
    CommPort port(kPort, 4800);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.deviceSideFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

TEST_F(CommPortOpen, MissingDeviceFailsAndStaysClosed)
{
    // Takes the place of the fixture's mapping for the same port number during this test.
    PortOverride missing(kPort, "/nonexistent/ttyZQV");
    const std::size_t before = CountOpenDescriptors();
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.errorText(), kOpenFailed);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.handle(), CommPort::kClosed);
    EXPECT_EQ(CountOpenDescriptors(), before);
}

TEST_F(CommPortOpen, SecondOpenFailsWhileTheFirstHoldsTheDevice)
{
    CommPort first(kPort, 38400);
    ASSERT_EQ(first.OpenCommPort(2000, true), 0);

    const std::size_t before = CountOpenDescriptors();
    CommPort second(kPort, 38400);
    EXPECT_EQ(second.OpenCommPort(2000, true), 1);
    EXPECT_EQ(second.errorText(), kOpenFailed);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(CountOpenDescriptors(), before);

    first.CloseCommPort();
    // A failed open does not spoil the object: the same one succeeds once the device is free.
    EXPECT_EQ(second.OpenCommPort(2000, true), 0);
}

TEST_F(CommPortOpen, AnotherProcessCannotOpenAHeldDevice)
{
    CommPort holder(kPort, 38400);
    ASSERT_EQ(holder.OpenCommPort(2000, true), 0);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        CommPort intruder(kPort, 38400);
        // The child reports through its exit status, because a failed expectation in it would not
        // reach the parent's results.
        const bool refused = intruder.OpenCommPort(2000, true) == 1 && !intruder.isOpen() &&
                             intruder.errorText() == kOpenFailed;
        // _exit skips destructors and exit handlers, so the child does not tear down its copies of
        // the holder and the pair.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child process opened a held device";
}

TEST_F(CommPortOpen, DeviceIsReleasedByCloseDestructorRepointAndReopen)
{
    const std::size_t before = CountOpenDescriptors();
    CommPort other(kPort, 38400);
    {
        CommPort scoped(kPort, 38400);
        ASSERT_EQ(scoped.OpenCommPort(2000, true), 0);
    }
    ASSERT_EQ(other.OpenCommPort(2000, true), 0) << "the destructor kept the device";
    other.CloseCommPort();

    CommPort port(kPort, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_EQ(port.OpenCommPort(2000, true), 0) << "opening again must not trip over itself";
    // Even with the same port number, setting the port closes it; the new baud rate waits for the
    // next open.
    port.SetCommPort(kPort, 9600);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.baud(), 9600u);
    EXPECT_EQ(other.OpenCommPort(2000, true), 0) << "repointing kept the device";
    other.CloseCommPort();
    EXPECT_EQ(CountOpenDescriptors(), before);
}

// Exclusive mode stays on a terminal device for as long as anyone holds it; a close that left
// it on would make the next open by an unprivileged user fail.
TEST_F(CommPortOpen, CloseSwitchesTheTerminalsExclusiveModeOff)
{
    // Starts at a value the ioctl does not return, so that 0 or 1 must come from the terminal.
    int exclusive = -1;
    CommPort port(kPort, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    ASSERT_EQ(ioctl(pty.deviceSideFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    port.CloseCommPort();
    ASSERT_EQ(ioctl(pty.deviceSideFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

// A device that opens but is no terminal: the open fails at a later step, with the device
// left open until it is closed.
TEST_F(CommPortOpen, FailureAfterTheDeviceOpenedLeavesItOpenUntilClosed)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zqv-not-a-tty-" + std::to_string(getpid()));
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    PortOverride notATerminal(kPort, file.string());

    const std::size_t before = CountOpenDescriptors();
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    // The text is stored as it stands, with its placeholder not filled in.
    EXPECT_EQ(port.errorText(), "PurgeComm failed on U%i");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(CountOpenDescriptors(), before + 1);

    // The half-opened port still holds the device and keeps others out. After a failed open, a
    // caller therefore has to close the port before the device can be used again.
    CommPort second(kPort, 38400);
    EXPECT_EQ(second.OpenCommPort(2000, true), 1);
    EXPECT_EQ(second.errorText(), kOpenFailed);

    port.CloseCommPort();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(CountOpenDescriptors(), before);
    std::filesystem::remove(file);
}

TEST_F(CommPortOpen, BytesSentBeforeTheOpenAreNeverRead)
{
    pty.send("stale");
    // Let the bytes reach the device's input queue before the port opens.
    pollfd watch{pty.deviceSideFd(), POLLIN, 0};
    ASSERT_EQ(poll(&watch, 1, 2000), 1);

    CommPort port(kPort, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    // Both words have five letters, so if the open had kept the old bytes, this 5-byte read would
    // return "stale".
    pty.send("fresh");
    // The sixth byte stays zero and ends the string for the comparison.
    char buffer[6] = {};
    ASSERT_EQ(port.ReadCommPort(buffer, std::uint32_t{5}), 0);
    EXPECT_STREQ(buffer, "fresh");
}

}  // namespace
}  // namespace zqv
