#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/posix/ExclusiveOpen.h"
#include "serial/PortAssignment.h"
#include "serial/posix/UucpLock.h"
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
    // The members are complete before this body runs, so the tree's folder is already there.
    OpenFailureTest() { SetSystemRoot(tree.root().string()); }
    // Runs before the members are destroyed, so the root never points at a tree that has gone.
    ~OpenFailureTest() override { SetSystemRoot("/"); }

    // Makes a port for each call and destroys it on return, which frees the device, so a test can
    // call this again after changing something. It also checks that the status and the cause
    // agree. It expects the text of a failed open, so it does not serve for failures of a later
    // step.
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

    // The same open with only the holder gone succeeds, which shows that the holder alone was the
    // cause.
    holder.Stop();
    EXPECT_EQ(Open().error, OpenError::None);
}

TEST_F(OpenFailureTest, ALiveLockFileMakesTheDeviceBusyAndADeadOneIsIgnoredAndKept)
{
    PortOverride mapping(kPort, pty.devicePath());
    const std::string lockName = LockFileName(pty.devicePath());
    // For /dev/pts/3, substr(5) leaves "pts/3" and replacing the one character at index 3 gives
    // "pts_3", so the lock is LCK..pts_3.
    ASSERT_EQ(lockName, "LCK.." + pty.devicePath().substr(5).replace(3, 1, "_"));  // LCK..pts_N

    OtherProgram terminalProgram("terminal");
    // The process id is written as text with blanks before it and a line end after it, which the
    // reader has to get past.
    tree.AddLockFile(lockName, "      " + std::to_string(terminalProgram.pid()) + "\n");
    OpenFailure failure = Open();
    EXPECT_EQ(failure.error, OpenError::Busy);
    EXPECT_EQ(failure.holderPid, terminalProgram.pid());
    EXPECT_EQ(failure.holderName, "terminal");

    // An older program's binary process id counts the same.
    const int pid = terminalProgram.pid();
    // The bytes of the int as they lie in memory, without a line end; the reader has to tell this
    // form from text by the content.
    tree.AddLockFile(lockName, std::string(reinterpret_cast<const char*>(&pid), sizeof pid));
    EXPECT_EQ(Open().error, OpenError::Busy);

    // Once stopped, its process id names no live process. The binary lock file is still there, but
    // it no longer counts.
    terminalProgram.Stop();
    EXPECT_EQ(Open().error, OpenError::None);
    EXPECT_TRUE(std::filesystem::exists(tree.root() / "run/lock" / lockName))
        << "not ours to remove";
}

// The user nobody's answer to whether a lock file below `root` names a live process for
// `device`: a child that has dropped root's rights asks, and its exit status carries the
// answer (the holder's process id is compared here, 0 for none).
bool NobodySeesLiveLock(const std::string& device, const std::filesystem::path& root, int holder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        ::_exit(LiveLockHolder(device, root) == holder ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another user's process may not be signalled: asking whether it lives answers EPERM, and its
// lock is as live as one's own. Root may signal every process, so the look is nobody's.
TEST(UucpLockOfAnotherUser, IsLiveWhileItsProcessLivesAndStaleAfter)
{
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to have a process of another user";
    const fs::path root = fs::temp_directory_path() / ("zqv-locks-" + std::to_string(::getpid()));
    fs::create_directories(root / "run/lock");
    for (const fs::path& folder : {root, root / "run", root / "run/lock"})
        fs::permissions(folder, fs::perms(0755));
    const std::string device = "/dev/ttyUSB9";
    OtherProgram owner("terminal");  // root's
    std::ofstream(root / "run/lock" / LockFileName(device)) << "      " << owner.pid() << "\n";

    EXPECT_TRUE(NobodySeesLiveLock(device, root, owner.pid())) << "root's live process holds it";
    owner.Stop();
    EXPECT_TRUE(NobodySeesLiveLock(device, root, 0)) << "a process gone leaves a stale lock";
    fs::remove_all(root);
}

// The lock folders are writable by every local user: whatever is planted under the lock's name
// is no live lock, may neither block nor exhaust us, and is left where it is.
TEST_F(OpenFailureTest, PlantedLockFilesAreNoLiveLockAndStayInPlace)
{
    namespace fs = std::filesystem;
    PortOverride mapping(kPort, pty.devicePath());
    const std::string name = LockFileName(pty.devicePath());
    // The first round of the loop removes this empty file again; what stays is the folder
    // run/lock, in which the plants are made.
    tree.AddLockFile(name, "");
    const fs::path lock = tree.root() / "run/lock" / name;
    OtherProgram terminalProgram("terminal");
    // The process id of a program that is running. Were a link followed or the huge file read, the
    // device would count as Busy, so None shows that neither was taken for a lock.
    const std::string liveLock = std::to_string(terminalProgram.pid()) + "\n";
    const fs::path elsewhere = tree.root() / "elsewhere";
    std::ofstream(elsewhere) << liveLock;

    struct Plant {
        const char* what;
        std::function<void()> make;
    };
    const Plant plants[] = {
        {"a FIFO, which would block the open", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0); }},
        {"a link to /dev/zero, which never ends", [&] { fs::create_symlink("/dev/zero", lock); }},
        {"a link to a live lock elsewhere", [&] { fs::create_symlink(elsewhere, lock); }},
        {"a live process id followed by a gigabyte",
         [&] {
             std::ofstream(lock) << liveLock;
             // Extends the file to 2^30 bytes without writing them, so on file systems with sparse
             // files it takes hardly any space. The live process id stays at its start.
             fs::resize_file(lock, std::uintmax_t(1) << 30);
         }},
        {"a folder", [&] { fs::create_directory(lock); }},
    };
    for (const Plant& plant : plants) {
        // Removes a folder as well as a file, and of a link only the link itself, so the lock in
        // elsewhere is still there for later rounds.
        fs::remove_all(lock);
        plant.make();
        EXPECT_EQ(Open().error, OpenError::None) << plant.what;
        // symlink_status looks at the link and not at its target, and it opens nothing, so the
        // check itself cannot hang on the FIFO.
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << plant.what << ": not ours to remove";
    }
}

TEST_F(OpenFailureTest, AProgramThatOpenedTheDeviceWithoutLockingItHoldsIt)
{
    PortOverride mapping(kPort, pty.devicePath());
    // Opened without a lock of any kind, so the open has to find the process by the device it has
    // open.
    OtherProgram terminal("terminal", pty.devicePath(), OtherProgram::Open::Plainly);
    ASSERT_TRUE(terminal.holds());

    const OpenFailure failure = Open();
    EXPECT_EQ(failure.error, OpenError::Busy);
    EXPECT_EQ(failure.holderPid, terminal.pid());
    EXPECT_EQ(failure.holderName, "terminal");

    terminal.Stop();
    EXPECT_EQ(Open().error, OpenError::None);
}

// A simulated instrument keeps the device side of its pseudo-terminal open beside the far
// end; it is the device, not another user of it.
TEST_F(OpenFailureTest, TheProcessAtAPseudoTerminalsFarEndDoesNotHoldIt)
{
    // The child inherits both descriptors of the pseudo-terminal. It is thus another process with
    // the device side open, and a rule that counted every such process would report Busy.
    const pid_t farEnd = ::fork();  // holds both sides, as the test does
    if (farEnd == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(farEnd, 0);
    PortOverride mapping(kPort, pty.devicePath());
    EXPECT_EQ(Open().error, OpenError::None);
    ::kill(farEnd, SIGKILL);
    ::waitpid(farEnd, nullptr, 0);
}

// What `zqv ports` says of a device: the open's own rules, without opening it.
TEST_F(OpenFailureTest, CheckingADeviceAnswersAsTheOpenWould)
{
    const std::string regularFile = (tree.root() / "notes.txt").string();
    std::ofstream(regularFile) << "not a terminal";
    EXPECT_EQ(CheckDeviceOpens(pty.devicePath(), tree.root()).error, OpenError::None);
    EXPECT_EQ(CheckDeviceOpens("", tree.root()).error, OpenError::NoDevice);
    // The causes are told apart without an open: an empty path is no device, a path that does not
    // exist is missing, and an existing file that is no terminal is not serial.
    EXPECT_EQ(CheckDeviceOpens("/dev/zqv-no-such-device", tree.root()).error, OpenError::Missing);
    EXPECT_EQ(CheckDeviceOpens(regularFile, tree.root()).error, OpenError::NotSerial);

    OtherProgram terminalProgram("terminal");
    tree.AddLockFile(LockFileName(pty.devicePath()), std::to_string(terminalProgram.pid()));
    OpenFailure locked = CheckDeviceOpens(pty.devicePath(), tree.root());
    EXPECT_EQ(locked.error, OpenError::Busy);
    EXPECT_EQ(locked.holderName, "terminal");
    // The lock file stays behind but is dead from here on, so the Busy that follows can come only
    // from the holder.
    terminalProgram.Stop();

    OtherProgram holder("holder", pty.devicePath(), OtherProgram::Open::Plainly);
    const OpenFailure held = CheckDeviceOpens(pty.devicePath(), tree.root());
    EXPECT_EQ(held.error, OpenError::Busy);
    EXPECT_EQ(held.holderPid, holder.pid());
}

TEST_F(OpenFailureTest, APortSetToSomethingThatIsNoTerminalSaysSo)
{
    const std::string regularFile = (tree.root() / "notes.txt").string();
    std::ofstream(regularFile) << "not a terminal";
    for (const std::string& device : {regularFile, std::string("/dev/null")}) {
        PortOverride mapping(kPort, device);
        // Open() cannot be used here. The device itself opens and the purge is what fails on it,
        // so the text is that of the purge and not that of a failed open.
        CommPort port(kPort, 38400);
        EXPECT_EQ(port.OpenCommPort(2000, true), 1);
        EXPECT_EQ(port.errorText(), "PurgeComm failed on U%i") << "the fixed text stays";
        EXPECT_EQ(port.openFailure().error, OpenError::NotSerial) << device;
        EXPECT_EQ(port.openFailure().device, device);
    }
}

// A lock file left by this very process (a crash before it could remove it, and the same pid
// again) names a process that is alive: ourselves. That is no other holder.
TEST_F(OpenFailureTest, ALockFileHoldingOurOwnProcessIdIsNoOtherHolder)
{
    PortOverride mapping(kPort, pty.devicePath());
    tree.AddLockFile(LockFileName(pty.devicePath()), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(Open().error, OpenError::None);
}

TEST_F(OpenFailureTest, ABinaryLockWhoseFirstByteLooksLikeADigitIsReadAsBinary)
{
    PortOverride mapping(kPort, pty.devicePath());
    // 0x00800031, beyond any process id: dead. Read as text it would be "1", which always lives.
    tree.AddLockFile(LockFileName(pty.devicePath()), std::string("1\0\x80\0", 4));
    // With the low byte first, 31 00 80 00 is 8388657, while Linux process ids stay below 4194304.
    // The length 4 is passed because the text has a zero byte as its second character, where a
    // plain literal would end.
    EXPECT_EQ(Open().error, OpenError::None);
}

TEST_F(OpenFailureTest, ALockFileOnTheNodeAlsoHoldsItsByIdName)
{
    // The last field puts the pseudo-terminal behind the adapter's names. The lock is named after
    // that terminal while the port is opened by its by-id name, so the lock is found only if the
    // name is followed to the node first.
    tree.AddUsbAdapter({"ttyUSB0", "usb-A-if00-port0", "", "", "", pty.devicePath()});
    OtherProgram terminalProgram("terminal");
    tree.AddLockFile(LockFileName(pty.devicePath()), std::to_string(terminalProgram.pid()) + "\n");

    const OpenFailure failure = Open();  // COM4 is nothing; look at COM1, the adapter
    EXPECT_EQ(failure.error, OpenError::NoDevice);
    // COM1 has no override, so it takes the first device found in the tree. The failure still
    // names the by-id path and not the node it leads to.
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
    // Made after the port and after its first open, so this works only because each open looks up
    // the device anew. One port is used for both opens, as a new one would have no former failure
    // to clear.
    PortOverride mapping(kPort, pty.devicePath());
    EXPECT_EQ(port.OpenCommPort(2000, true), 0);
    EXPECT_EQ(port.openFailure().error, OpenError::None);
}

}  // namespace
}  // namespace zqv
