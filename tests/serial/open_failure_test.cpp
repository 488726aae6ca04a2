#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/PortDevices.h"
#include "serial/UucpLock.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"

namespace zqv {
namespace {

using testing::FakeDeviceTree;
using testing::OtherProgram;
using testing::PortOverride;
using testing::PtyPair;

constexpr int kPort = 4;

class OpenFailureTest : public ::testing::Test {
protected:
    OpenFailureTest() { SetSystemRoot(tree.root().string()); }
    ~OpenFailureTest() override { SetSystemRoot("/"); }

    OpenFailure Open()
    {
        CommPort port(kPort, 38400);
        const int status = port.OpenCommPort(2000, true);
        EXPECT_EQ(status == 0, port.openFailure().error == OpenError::None);
        if (status != 0) {
            EXPECT_EQ(port.errorText(), "Unable to CreateFile HANDLE for CommPort");
        }
        return port.openFailure();
    }

    FakeDeviceTree tree;
    PtyPair pty;
};

TEST_F(OpenFailureTest, APortThatStandsForNothingOrForAMissingPathSaysSo)
{
    OpenFailure failure = Open();  // nothing is present in the fake tree
    EXPECT_EQ(failure.error, OpenError::NoDevice);

    PortOverride missing(kPort, "/dev/zqv-no-such-device");
    failure = Open();
    EXPECT_EQ(failure.error, OpenError::Missing);
    EXPECT_EQ(failure.device, "/dev/zqv-no-such-device");
}

TEST_F(OpenFailureTest, ADeviceHeldByAnotherProcessNamesTheHolder)
{
    PortOverride mapping(kPort, pty.devicePath());
    OtherProgram holder("holder", pty.devicePath());
    ASSERT_TRUE(holder.holds());

    const OpenFailure failure = Open();

    EXPECT_EQ(failure.error, OpenError::Busy);
    EXPECT_EQ(failure.device, pty.devicePath());
    EXPECT_EQ(failure.holderPid, holder.pid());
    EXPECT_EQ(failure.holderName, "holder");

    holder.Stop();
    EXPECT_EQ(Open().error, OpenError::None);
}

TEST_F(OpenFailureTest, ALiveLockFileMakesTheDeviceBusyAndADeadOneIsIgnoredAndKept)
{
    PortOverride mapping(kPort, pty.devicePath());
    const std::string lockName = LockFileName(pty.devicePath());
    ASSERT_EQ(lockName, "LCK.." + pty.devicePath().substr(5).replace(3, 1, "_"));  // LCK..pts_N

    OtherProgram terminalProgram("terminal");
    tree.AddLockFile(lockName, "      " + std::to_string(terminalProgram.pid()) + "\n");
    OpenFailure failure = Open();
    EXPECT_EQ(failure.error, OpenError::Busy);
    EXPECT_EQ(failure.holderPid, terminalProgram.pid());
    EXPECT_EQ(failure.holderName, "terminal");

    // An older program's binary process id counts the same.
    const int pid = terminalProgram.pid();
    tree.AddLockFile(lockName, std::string(reinterpret_cast<const char*>(&pid), sizeof pid));
    EXPECT_EQ(Open().error, OpenError::Busy);

    terminalProgram.Stop();
    EXPECT_EQ(Open().error, OpenError::None);
    EXPECT_TRUE(std::filesystem::exists(tree.root() / "run/lock" / lockName))
        << "not ours to remove";
}

TEST_F(OpenFailureTest, ABinaryLockWhoseFirstByteLooksLikeADigitIsReadAsBinary)
{
    PortOverride mapping(kPort, pty.devicePath());
    // 0x00800031, beyond any process id: dead. Read as text it would be "1", which always lives.
    tree.AddLockFile(LockFileName(pty.devicePath()), std::string("1\0\x80\0", 4));
    EXPECT_EQ(Open().error, OpenError::None);
}

TEST_F(OpenFailureTest, ALockFileOnTheNodeAlsoHoldsItsByIdName)
{
    tree.AddUsbAdapter({"ttyUSB0", "usb-A-if00-port0", "", "", "", pty.devicePath()});
    OtherProgram terminalProgram("terminal");
    tree.AddLockFile(LockFileName(pty.devicePath()), std::to_string(terminalProgram.pid()) + "\n");

    const OpenFailure failure = Open();  // COM4 is nothing; look at COM1, the adapter
    EXPECT_EQ(failure.error, OpenError::NoDevice);
    CommPort port(1, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.openFailure().error, OpenError::Busy);
    EXPECT_EQ(port.openFailure().device, tree.Dev("serial/by-id/usb-A-if00-port0"));
}

TEST_F(OpenFailureTest, ASuccessfulOpenClearsTheFormerFailure)
{
    CommPort port(kPort, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.openFailure().error, OpenError::NoDevice);
    PortOverride mapping(kPort, pty.devicePath());
    EXPECT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_EQ(port.openFailure().error, OpenError::None);
}

}  // namespace
}  // namespace zqv
