#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "serial/CommPort.h"
#include "serial/PortAssignment.h"
#include "serial/posix/LineSpeed.h"
#include "serial/posix/UucpLock.h"
#include "setup/FormMessages.h"
#include "setup/NotFoundCause.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SetupOnSimulator.h"

namespace zqv::testing {
namespace {

// What a Read shows when it finds no flowmeter: the fixed message, and under it the cause.
class NotFoundCause : public ::testing::Test {
protected:
    // Reads, and gives what the not-found message said under its text; empty when the read
    // showed no message.
    std::string ReadAndTellWhy()
    {
        setup.form.ReadSettings();
        // Only an empty list counts as no message, so a test that reads twice has to clear
        // messages in between, or the earlier message would pass for a new one.
        if (setup.window.messages.empty()) return {};
        EXPECT_EQ(setup.window.messages.back(), (Message{std::string(text::kFlowmeterNotFound),
                                                         MessageIcon::Error, MessageButtons::Ok}));
        return setup.window.details.back();
    }

    SetupOnSimulator setup;
};

TEST_F(NotFoundCause, NoPortChosen)
{
    setup.window.storedPort = -1019;
    EXPECT_EQ(ReadAndTellWhy(), "No port is chosen. Choose the port with Com Port.");
}

TEST_F(NotFoundCause, APortWithNothingBehindIt)
{
    setup.window.storedPort = 3;  // only COM1 has a device
    EXPECT_EQ(ReadAndTellWhy(),
              "No serial device is connected as COM3. Plug in the adapter, or choose another port "
              "with Com Port.");
}

// A port mapped to an explicit path is reported with that path, where the unmapped COM3 above gets
// the advice to plug in an adapter.
TEST_F(NotFoundCause, AMissingPath)
{
    SetPortDevice(1, "/nonexistent/ttyS2");
    EXPECT_EQ(ReadAndTellWhy(),
              "COM1 is /nonexistent/ttyS2, which does not exist. Choose the port with Com Port.");
}

TEST_F(NotFoundCause, ADeviceHeldByAnotherProgramNamesIt)
{
    OtherProgram minicom("minicom", setup.flowmeter.devicePath());
    EXPECT_EQ(ReadAndTellWhy(), setup.flowmeter.devicePath() +
                                    " is in use by another program (minicom, process " +
                                    std::to_string(minicom.pid()) + ").");
    EXPECT_EQ(setup.flowmeter.transcript(), "") << "nothing reached the instrument";
}

// A terminal program that takes neither a lock file nor the exclusive mode: the line would be
// shared, each program reading what the other wanted.
TEST_F(NotFoundCause, AProgramThatMerelyOpenedTheDeviceHoldsIt)
{
    OtherProgram minicom("minicom", setup.flowmeter.devicePath(), OtherProgram::Open::Plainly);
    // Had the other program failed to open the device, the read would get through and the mismatch
    // below would mislead, so the test stops here instead.
    ASSERT_TRUE(minicom.holds());
    EXPECT_EQ(ReadAndTellWhy(), setup.flowmeter.devicePath() +
                                    " is in use by another program (minicom, process " +
                                    std::to_string(minicom.pid()) + ").");
    EXPECT_EQ(setup.flowmeter.transcript(), "") << "nothing reached the instrument";
}

TEST_F(NotFoundCause, ALiveLockFileMeansBusyAndADeadOneIsIgnored)
{
    OtherProgram terminal("terminal");
    // The process number is padded on the left and ends in a newline, as UUCP lock files have it:
    // process 4242 gives ten characters and the newline. This program is given no device, so the
    // lock file alone makes the port busy.
    setup.devices.AddLockFile(LockFileName(setup.flowmeter.devicePath()),
                              "      " + std::to_string(terminal.pid()) + "\n");
    EXPECT_EQ(ReadAndTellWhy(), setup.flowmeter.devicePath() +
                                    " is in use by another program (terminal, process " +
                                    std::to_string(terminal.pid()) + ").");

    // The lock file stays in place and only its owner ends, so the changed result comes from the
    // check that the process is alive.
    terminal.Stop();
    setup.window.messages.clear();
    EXPECT_EQ(ReadAndTellWhy(), "") << "a dead program's lock holds nothing";
    EXPECT_NE(setup.flowmeter.transcript().find("RSR\r"), std::string::npos) << "the read went on";
}

TEST_F(NotFoundCause, OpenedButNothingAnswered)
{
    // A pseudo-terminal with no simulator on it opens like a real line but never replies, which
    // separates this cause from a failure to open.
    PtyPair silentLine;
    SetPortDevice(1, silentLine.devicePath());
    EXPECT_EQ(ReadAndTellWhy(),
              silentLine.devicePath() +
                  " opened, but no flowmeter answered at 38400 baud. Check the power "
                  "and the cable.");
}

TEST_F(NotFoundCause, SomethingThatIsNoDeviceAtAll)
{
    // The path exists, so it does not count as missing, and the cause falls back to the system's
    // own text for the error.
    SetPortDevice(1, setup.devices.root().string());  // a folder
    EXPECT_EQ(ReadAndTellWhy(),
              setup.devices.root().string() + " could not be opened: Is a directory.");
}

TEST_F(NotFoundCause, ANetworkPortSaysWhyItDidNotOpen)
{
    if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    // The second device does not exist. The server still listens for it, accepts the connection
    // and then closes it, which gives the third case below.
    Ser2net server({setup.flowmeter.devicePath(), "/tmp/zqv-no-such-device"});
    ASSERT_EQ(server.problem(), "");
    PortOverride held(7, server.tcp(0));
    // COM7 keeps its connection to the first device through the whole loop, so the last case finds
    // it taken. Unlike a local device, a network one is reported without the holder's name or
    // process number.
    CommPort holder(7, 38400);
    ASSERT_EQ(holder.OpenCommPort(2000, true), 0);

    const std::string refused = "tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    // The top-level domain "invalid" is reserved and never resolves, so this case does not depend
    // on the network.
    const std::string unresolved = "rfc2217://no-such-host.invalid:4001";
    const std::pair<std::string, std::string> cases[] = {
        {refused, "The connection to " + refused + " was refused."},
        {unresolved, "The host name in " + unresolved + " does not resolve."},
        {server.rfc2217(1), "The server at " + server.rfc2217(1) + " closed the connection."},
        {server.tcp(0), server.tcp(0) + " is in use by another program."},
    };
    for (const auto& [address, cause] : cases) {
        SetPortDevice(1, address);
        setup.window.messages.clear();
        EXPECT_EQ(ReadAndTellWhy(), cause);
    }
    EXPECT_EQ(setup.flowmeter.transcript(), "") << "nothing reached the instrument";

    // Only a host that drops what it is sent, or a server that will not take the speed,
    // gives these; their texts:
    const std::string address = "rfc2217://10.0.0.7:4001";
    const auto failure = [&](OpenError error) {
        OpenFailure failure;
        failure.error = error;
        failure.device = address;
        return failure;
    };
    // The qualification is needed: inside this namespace the plain name means the test fixture,
    // which hides the function.
    EXPECT_EQ(zqv::NotFoundCause(1, failure(OpenError::NoAnswer), 38400),
              "No answer from the host of rfc2217://10.0.0.7:4001 within 2 seconds.");
    EXPECT_EQ(zqv::NotFoundCause(1, failure(OpenError::LineRefused), 38400),
              "The server at rfc2217://10.0.0.7:4001 refused the line settings.");
}

// A driver may take the settings and keep a speed of its own in one direction or both; such a
// line carries only garbage, so the user hears that its settings were refused, and nothing is
// written on it. (A pseudo-terminal takes every speed: the driver's answer is made up here.)
TEST_F(NotFoundCause, ADriverThatKeepsASpeedOfItsOwnRefusedTheLineSettings)
{
    static LineSpeeds kept;
    const LineSpeeds speeds[] = {{9600, 38400}, {38400, 9600}, {9600, 9600}};  // input, output
    for (const LineSpeeds& driver : speeds) {
        SCOPED_TRACE(::testing::Message() << driver.input << " in, " << driver.output << " out");
        kept = driver;
        const LineSpeedReader former =
            ReplaceLineSpeedReader([](int) -> std::optional<LineSpeeds> { return kept; });
        const std::string why = ReadAndTellWhy();
        ReplaceLineSpeedReader(former);
        EXPECT_EQ(why, setup.flowmeter.devicePath() +
                           " refused the line settings (38400 baud, 8 data bits, no parity, one "
                           "stop bit).");
        EXPECT_EQ(setup.flowmeter.takeTranscript(), "") << "nothing written on such a line";
    }
    const std::size_t shown = setup.window.messages.size();
    setup.form.ReadSettings();
    EXPECT_EQ(setup.window.messages.size(), shown) << "a driver that keeps the speed is read";
    EXPECT_TRUE(setup.flowmeter.transcript().starts_with("?\r?\rRSR\r"));
}

TEST_F(NotFoundCause, APortSetToSomethingThatIsNoTerminal)
{
    SetPortDevice(1, "/dev/null");
    EXPECT_EQ(ReadAndTellWhy(),
              "COM1 is /dev/null, which is not a serial device. Choose the port with Com Port.");
}

// Root opens every device, so this case runs as nobody: the test program starts itself again
// under setpriv, and the copy, no longer root, reads a device of root's and the dialout group.
constexpr char kDeviceVariable[] = "ZQV_UNREADABLE_DEVICE";

// The same test body serves both processes. The root parent prepares a device and starts the copy,
// and the copy, known by the variable and its non-root user, does the read and returns early.
TEST(NotFoundCauseUnprivileged, NoPermissionAdvisesTheDeviceGroup)
{
    if (const char* device = std::getenv(kDeviceVariable); device && ::geteuid() != 0) {
        SetupOnSimulator setup;
        SetPortDevice(1, device);
        setup.form.ReadSettings();
        ASSERT_EQ(setup.window.details.size(), 1u);
        EXPECT_EQ(
            setup.window.details[0],
            std::string("No permission to open ") + device +
                ". Add your user to the dialout group (sudo usermod -aG dialout $USER) and log "
                "in again.");
        return;
    }
    // A copy that is still root would otherwise start another copy, and that one another, without
    // end.
    ASSERT_EQ(std::getenv(kDeviceVariable), nullptr) << "setpriv left the copy with root's rights";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device that this user cannot open";
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "this system has no dialout group";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";

    PtyPair line;
    // Owner root, group dialout and mode 0660 shut out every other user, and the group is the one
    // that the advice names.
    ASSERT_EQ(::chown(line.devicePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(line.devicePath().c_str(), 0660), 0);

    // The link is resolved here because in the child /proc/self would refer to the shell or to
    // setpriv.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The assignment in front sets the variable for this one command. Clearing the supplementary
    // groups keeps nobody from getting in through a dialout membership, and the filter keeps the
    // copy to this single test.
    const std::string command =
        std::string(kDeviceVariable) + "=" + line.devicePath() +
        " /usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " + self +
        " --gtest_filter=NotFoundCauseUnprivileged.NoPermissionAdvisesTheDeviceGroup 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, child)) output += buffer;
    // The output has been read to its end by now, so the copy cannot be stuck on a full pipe while
    // pclose waits for it. The result is a wait status, not an exit code, hence the macros.
    const int status = ::pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // An exit code of zero is not enough, since a skipped test or a filter that matches nothing
    // gives it too.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

}  // namespace
}  // namespace zqv::testing
