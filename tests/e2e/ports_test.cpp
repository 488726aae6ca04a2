#include <QLabel>

#include "MainWindowTesting.h"
#include "profile/Profile.h"
#include "serial/PortAssignment.h"
#include "serial/posix/UucpLock.h"
#include "setup/FormMessages.h"
#include "tests/support/Minicom.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PtyPair.h"
#include "ui/CSettings.h"

namespace zqv::e2e {
namespace {

using testing::Minicom;
using testing::OtherProgram;
using testing::PtyPair;

// What the user sees when Read finds no flowmeter: the fixed box, and the cause under it.
class NotFoundBox : public MainWindowTest {
protected:
    QString ReadAndTellWhy()
    {
        StorePort(1);
        Show();
        messages.Answer(QMessageBox::Ok);
        Read();
        const std::vector<SeenMessage> seen = messages.TakeSeen();
        if (seen.size() != 1) {
            ADD_FAILURE() << seen.size() << " message boxes";
            return {};
        }
        EXPECT_EQ(seen[0].text,
                  QString::fromLatin1(text::kFlowmeterNotFound.data(),
                                      static_cast<qsizetype>(text::kFlowmeterNotFound.size())));
        EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(seen[0].buttons, QMessageBox::Ok);
        return seen[0].informativeText;
    }
    static QString Q(const std::string& text) { return QString::fromStdString(text); }
};

TEST_F(NotFoundBox, AMissingPath)
{
    SetPortDevice(1, "/nonexistent/ttyUSB0");
    EXPECT_EQ(ReadAndTellWhy(),
              "COM1 is /nonexistent/ttyUSB0, which does not exist. Choose the port with Com Port.");
}

TEST_F(NotFoundBox, ADeviceHeldByAnotherProcess)
{
    OtherProgram holder("minicom", flowmeter.devicePath());
    ASSERT_TRUE(holder.holds());
    EXPECT_EQ(ReadAndTellWhy(),
              Q(flowmeter.devicePath() + " is in use by another program (minicom, process " +
                std::to_string(holder.pid()) + ")."));
}

// Debian's minicom takes no lock file and no exclusive mode: only who has the device open
// tells that it is there.
TEST_F(NotFoundBox, AMinicomOnTheDevice)
{
    if (!Minicom::Installed()) GTEST_SKIP() << "minicom and script come with ./test";
    Minicom minicom(flowmeter.devicePath());
    ASSERT_NE(minicom.pid(), 0) << "minicom did not open the device";
    EXPECT_EQ(ReadAndTellWhy(),
              Q(flowmeter.devicePath() + " is in use by another program (minicom, process " +
                std::to_string(minicom.pid()) + ")."));
    // minicom may send a byte of its own; every command of ours ends with a carriage return.
    EXPECT_EQ(flowmeter.transcript().find('\r'), std::string::npos)
        << "no command reached the instrument";
}

TEST_F(NotFoundBox, APortSetToSomethingThatIsNoTerminal)
{
    SetPortDevice(1, "/dev/null");
    EXPECT_EQ(ReadAndTellWhy(),
              "COM1 is /dev/null, which is not a serial device. Choose the port with Com Port.");
}

TEST_F(NotFoundBox, ALockFileOfALiveProcess)
{
    OtherProgram terminal("terminal");
    devices.AddLockFile(LockFileName(flowmeter.devicePath()),
                        std::to_string(terminal.pid()) + "\n");
    EXPECT_EQ(ReadAndTellWhy(),
              Q(flowmeter.devicePath() + " is in use by another program (terminal, process " +
                std::to_string(terminal.pid()) + ")."));
}

TEST_F(NotFoundBox, NothingAnswersOnTheLine)
{
    PtyPair silent;
    SetPortDevice(1, silent.devicePath());
    EXPECT_EQ(ReadAndTellWhy(),
              Q(silent.devicePath() +
                " opened, but no flowmeter answered at 38400 baud. Check the power and "
                "the cable."));
}

TEST_F(MainWindowTest, ALockFileOfADeadProcessIsIgnoredAndLeftInPlace)
{
    OtherProgram gone("terminal");
    const int pid = gone.pid();
    gone.Stop();
    const std::string lockName = LockFileName(flowmeter.devicePath());
    devices.AddLockFile(lockName, std::to_string(pid) + "\n");
    StorePort(1);
    Show();
    Read();
    EXPECT_TRUE(messages.TakeSeen().empty());
    EXPECT_NE(Taken().m_modelNumber, "Model Number:\r") << "the flowmeter answered";
    EXPECT_TRUE(std::filesystem::exists(devices.root() / "run/lock" / lockName));
}

// A new user: an adapter plugged in, nothing in the profile. Com Port shows it as Comm 1,
// OK keeps it, Read reads the flowmeter on it.
TEST_F(MainWindowTest, PlugInPickThePortAndRead)
{
    SetPortDevice(1, "");  // no mapping: only what is present counts
    devices.AddUsbAdapter({"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A1-if00-port0", "FTDI",
                           "FT232R USB UART", "A1", flowmeter.devicePath()});
    const std::string byId = devices.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");

    WhenModalOpens<CSettings>([&](CSettings& settings) {
        EXPECT_EQ(settings.PortCaptionLabel(1)->text(), "ttyUSB0: FTDI FT232R USB UART");
        QTest::mouseClick(settings.GetDlgItem(1020), Qt::LeftButton);
        QTest::mouseClick(settings.GetDlgItem(1), Qt::LeftButton);
    });
    Show();  // no port stored: the port dialog opens at start
    QTest::qWait(50);
    EXPECT_EQ(GetProfileString("Ports", "COM1", ""), byId);

    Read();
    EXPECT_TRUE(messages.TakeSeen().empty());
    EXPECT_NE(Taken().m_modelNumber, "Model Number:\r") << "the flowmeter answered";
}

}  // namespace
}  // namespace zqv::e2e
