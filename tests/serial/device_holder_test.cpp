#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <vector>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/posix/DeviceHolder.h"
#include "serial/PortSharing.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"

namespace zqv {
namespace {

using testing::OtherProgram;
using testing::PortOverride;
using testing::PtyPair;

TEST(PseudoTerminalNumber, CountsAcrossTheEightMajorsAndNothingElse)
{
    struct Case {
        unsigned major, minor;
        int number;
    };
    const Case cases[] = {
        {136, 0, 0},  {136, 5, 5},  {137, 1, 257}, {143, 255, 2047},
        {135, 0, -1}, {144, 0, -1}, {4, 64, -1},   {5, 2, -1},  // ttyS0, the multiplexer
        {188, 0, -1},                                           // ttyUSB0
    };
    for (const Case& c : cases)
        EXPECT_EQ(PseudoTerminalNumber(c.major, c.minor), c.number) << c.major << ":" << c.minor;
}

// A pseudo-terminal whose far end another process holds, as a simulated instrument does.
class FarEnd {
public:
    FarEnd()
    {
        int names[2];
        if (::pipe(names) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            int far = -1;
            int device = -1;
            char name[64] = {};
            if (::openpty(&far, &device, name, nullptr, nullptr) == 0)
                (void)!::write(names[1], name, sizeof name);
            ::pause();
            ::_exit(0);
        }
        char name[64] = {};
        if (m_pid > 0 && ::read(names[0], name, sizeof name) == sizeof name) m_devicePath = name;
        ::close(names[0]);
        ::close(names[1]);
    }
    ~FarEnd()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    const std::string& devicePath() const { return m_devicePath; }

private:
    pid_t m_pid = -1;
    std::string m_devicePath;
};

// The process that looks has the device open itself when it opens it twice (the probe's port
// beside a port held over): it never counts as the other program.
TEST(FindDeviceHolder, TheLookingProcessIsNoHolderAndAnotherIs)
{
    const FarEnd farEnd;
    ASSERT_FALSE(farEnd.devicePath().empty());
    const int ours = ::open(farEnd.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    EXPECT_EQ(FindDeviceHolder(farEnd.devicePath()).pid, 0);

    const OtherProgram other("other", farEnd.devicePath(), OtherProgram::Open::Plainly);
    ASSERT_TRUE(other.holds());
    const DeviceHolder holder = FindDeviceHolder(farEnd.devicePath());
    EXPECT_EQ(holder.pid, other.pid());
    EXPECT_EQ(holder.name, "other");
    ::close(ours);
}

// A process between fork and exec holds its parent's descriptors for a moment: a program that
// lets go of the device at once is not named, as the one that keeps it is.
TEST(FindDeviceHolder, AProgramThatLetsGoAtOnceIsNoHolder)
{
    const FarEnd farEnd;
    ASSERT_FALSE(farEnd.devicePath().empty());
    int holding[2];
    ASSERT_EQ(::pipe(holding), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int device = ::open(farEnd.devicePath().c_str(), O_RDWR | O_NOCTTY);
        (void)!::write(holding[1], "h", 1);
        ::usleep(10000);
        ::close(device);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(holding[0], &held, 1), 1);
    EXPECT_EQ(FindDeviceHolder(farEnd.devicePath()).pid, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(holding[0]);
    ::close(holding[1]);
}

// A program that lets go a moment after the look found it hides nobody: the look is made
// again, and finds the program behind it that keeps the device. The first is started first,
// so that the walk through the processes (in the order of their ids) meets it first.
TEST(FindDeviceHolder, AHolderThatLetsGoLeavesTheLookToTheOneBehindIt)
{
    const FarEnd farEnd;
    ASSERT_FALSE(farEnd.devicePath().empty());
    // A few rounds: a round whose first look came after the first had let go shows nothing.
    for (int round = 0; round < 5; ++round) {
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t leaving = ::fork();
        if (leaving == 0) {
            const int device = ::open(farEnd.devicePath().c_str(), O_RDWR | O_NOCTTY);
            char start = 0;
            (void)!::read(go[0], &start, 1);
            ::usleep(8000);  // well within the look's wait of 20 ms after finding it
            ::close(device);
            ::pause();
            ::_exit(0);
        }
        const OtherProgram keeping("keeping", farEnd.devicePath(), OtherProgram::Open::Plainly);
        ASSERT_TRUE(keeping.holds());
        (void)!::write(go[1], "g", 1);
        const DeviceHolder holder = FindDeviceHolder(farEnd.devicePath());
        // The one that lets go is named only when it was too slow to (a loaded machine).
        EXPECT_NE(holder.pid, 0) << "round " << round << ": the program that keeps it was hidden";
        ::kill(leaving, SIGKILL);
        ::waitpid(leaving, nullptr, 0);
        ::close(go[0]);
        ::close(go[1]);
    }
}

// Operations on several ports at once share looks; each still gets its own device's answer.
TEST(FindDeviceHolder, CallsAtOnceEachGetTheirOwnDevicesHolder)
{
    PtyPair held;
    PtyPair free;
    const OtherProgram other("other", held.devicePath(), OtherProgram::Open::Plainly);
    ASSERT_TRUE(other.holds());
    std::vector<DeviceHolder> found(8);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < found.size(); ++i)
        callers.emplace_back(
            [&, i] { found[i] = FindDeviceHolder(i % 2 ? free.devicePath() : held.devicePath()); });
    for (std::thread& caller : callers) caller.join();
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].pid, i % 2 ? 0 : other.pid()) << i;
}

// A port on a pseudo-terminal that belongs to one operation's session.
class PortInAnOperation : public ::testing::Test {
protected:
    static constexpr int kPort = 5;
    PortInAnOperation() { port.ShareWithin(session); }

    PtyPair pty;
    PortOverride mapping{kPort, pty.devicePath()};
    const std::shared_ptr<PortSharing> session = std::make_shared<PortSharing>();
    CommPort port{kPort, 38400};
};

// The look through every process is made by the first open of an operation; the later opens
// rely on the exclusive hold the operation had, until the operation ends.
TEST_F(PortInAnOperation, LooksForHoldersOnce)
{
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    port.CloseCommPort();

    // A program that takes neither lock nor exclusive mode comes in between.
    OtherProgram terminal("terminal", pty.devicePath(), OtherProgram::Open::Plainly);
    ASSERT_TRUE(terminal.holds());
    EXPECT_EQ(port.OpenCommPort(2000, true), 0) << "not looked at again in the operation";
    port.CloseCommPort();

    session->End();
    EXPECT_EQ(port.OpenCommPort(2000, true), 1) << "the next operation looks";
    EXPECT_EQ(port.openFailure().error, OpenError::Busy);
    EXPECT_EQ(port.openFailure().holderPid, terminal.pid());

    CommPort alone(kPort, 38400);
    EXPECT_EQ(alone.OpenCommPort(2000, true), 1) << "an open outside any session looks";
}

// Within an operation the device stays held from one open to the next: a close hands it to
// the session, the next open takes it over, and only the operation's end lets it go. A lost
// line is not handed on.
TEST_F(PortInAnOperation, KeepsTheDeviceHeldFromOneOpenToTheNextUntilItEnds)
{
    CommPort outsider(kPort, 38400);

    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    const CommPort::NativeHandle held = port.handle();
    port.CloseCommPort();
    EXPECT_EQ(outsider.OpenCommPort(2000, true), 1) << "held between the opens";
    EXPECT_EQ(outsider.openFailure().error, OpenError::Busy);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_EQ(port.handle(), held) << "the same descriptor, taken over";
    port.CloseCommPort();
    session->End();
    EXPECT_EQ(outsider.OpenCommPort(2000, true), 0) << "let go at the operation's end";
    outsider.CloseCommPort();

    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    pty.hangUp();
    char byte = 0;
    EXPECT_EQ(port.ReadCommPort(&byte, 1u), 1);
    ASSERT_TRUE(port.lineLost());
    port.CloseCommPort();
    EXPECT_EQ(session->TakeKeptDevice(pty.devicePath()), CommPort::kClosed) << "a lost line";
}

}  // namespace
}  // namespace zqv
