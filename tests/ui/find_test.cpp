// Find in the port dialog, against simulated flowmeters and other lines that the profile's
// [Ports] section maps to the ports, as a user would set them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

#include "DialogTesting.h"
#include "profile/Profile.h"
#include "profile/StoredPort.h"
#include "serial/PortAssignment.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/Descriptors.h"
#include "tests/support/Minicom.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Ser2net.h"
#include "tests/support/Stopwatch.h"
#include "ui/CSettings.h"
#include "ui/builder/TextSpace.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::RunModal;

// Runs the port dialog's search against pseudo-terminal lines. Each test maps lines to port
// numbers through the profile, stores a starting port, builds the dialog, and only then acts
// inside RunModal's callback, where it presses Find. Captions and the checked button are read
// while the dialog is open. The stored port and the bytes a line received are judged after it has
// closed, when nothing more can be sent or stored.
constexpr int kFind = CSettings::kFindButton;
// All that one complete search sends to an answering flowmeter: the probe twice, then the serial
// and model number queries, 10 characters. The transcripts are compared for equality, so a second
// search would show as 20 characters and fail.
constexpr std::string_view kSearchTraffic = "?\r?\rSN\rMN\r";

class FindTest : public ::testing::Test {
protected:
    void SetUp() override { testing::UseFreshProfile(); }
    // The port devices are set through free functions and outlive the fixture, so a mapping left
    // here would reach the next test.
    void TearDown() override { ClearPortDevices(); }

    // The [Ports] section as the user writes it; the ports not named stand for nothing.
    static void MapPorts(const std::map<int, std::string>& devices)
    {
        // A failed write returns from this function only, before the mapping is applied; the
        // calling test still goes on.
        for (const auto& [port, device] : devices)
            ASSERT_TRUE(WriteProfileString("Ports", PortName(port), device));
        // Writing the profile is not enough: this step turns its entries into port devices, so it
        // comes after the last write and before a dialog is built.
        ApplyProfilePortDevices();
    }

    static std::unique_ptr<sim::PtyFlowmeter> Flowmeter(const std::string& serial,
                                                        bool twelveByteAnswer = true)
    {
        sim::Options options;
        // With false the probe stays unsatisfied and the search keeps waiting on this flowmeter,
        // which gives the Escape test a search to interrupt.
        options.twelveByteProbeAnswer = twelveByteAnswer;
        auto flowmeter = std::make_unique<sim::PtyFlowmeter>(options);
        flowmeter->setIdentity({serial, "5975", "01/02/2026"});
        return flowmeter;
    }

    static QString Caption(const CSettings& dialog, int port)
    {
        return dialog.PortCaptionLabel(port)->text();
    }
    static int Checked(const CSettings& dialog)
    {
        // The port buttons have consecutive control numbers, 1020 for port 1 to 1027 for port 8.
        // Port 4 is therefore 1023, and 0 means that none is checked.
        for (int port = 1; port <= 8; ++port) {
            if (dialog.GetDlgItemAs<QAbstractButton>(1019 + port)->isChecked()) return port;
        }
        return 0;
    }
    static void PressFind(CSettings& dialog)
    {
        QTest::mouseClick(dialog.GetDlgItem(kFind), Qt::LeftButton);
    }
    static bool WaitForSearchEnd(QSignalSpy& ended)
    {
        // QSignalSpy::wait returns true only for a signal that arrives during the wait, so a
        // search that has already ended must be recognised from the recorded signals first.
        return !ended.isEmpty() || ended.wait(10000);
    }
};

TEST_F(FindTest, OneFlowmeterIsNamedAndCheckedTheOthersSayWhyAndTheHeldOneIsNeverOpened)
{
    if (!testing::Minicom::Installed()) GTEST_SKIP() << "minicom and script come with ./test";
    testing::PtyPair silent;
    const auto held = Flowmeter("59-000001");
    const auto flowmeter = Flowmeter("59-315620");
    // Minicom must hold the device before the search starts. The flowmeter behind it could answer,
    // so its transcript would reveal an attempt to ask it.
    testing::Minicom minicom(held->devicePath());
    ASSERT_NE(minicom.pid(), 0) << "minicom did not open the device";
    MapPorts({{1, silent.devicePath()},
              {2, "/nonexistent/ttyUSB7"},
              {3, held->devicePath()},
              {4, flowmeter->devicePath()}});
    // Port 1 is the silent line, so the check has to move from 1 to 4 for the later expectations
    // to hold.
    StorePort(1);

    CSettings dialog;
    QSignalSpy ended(&dialog, &CSettings::searchEnded);
    RunModal(dialog, [&] {
        // Gives the dialog time to send something by itself; an empty transcript read at once
        // would prove little.
        QTest::qWait(100);
        EXPECT_EQ(flowmeter->transcript(), "") << "nothing is asked until Find is pressed";
        EXPECT_EQ(Caption(dialog, 4).toStdString(), flowmeter->devicePath());

        PressFind(dialog);
        // The second press counts only if the search is still running, and the silent line keeps
        // it running long enough.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Caption(dialog, 1) == "looking..."; }, 2000))
            << "the silent line is being asked for 2 s";
        PressFind(dialog);  // while the search runs: nothing more happens
        ASSERT_TRUE(WaitForSearchEnd(ended));

        EXPECT_EQ(Caption(dialog, 1), "no flowmeter answered");
        EXPECT_EQ(Caption(dialog, 2), "not present");
        EXPECT_EQ(Caption(dialog, 3), "in use by minicom");
        EXPECT_EQ(Caption(dialog, 4), "flowmeter 5975, serial 59-315620");
        EXPECT_EQ(Caption(dialog, 5), "nothing connected") << "a port with no device is not asked";
        for (int port = 1; port <= 4; ++port) {
            const TextSpace space = MeasureTextSpace(*dialog.PortCaptionLabel(port));
            EXPECT_TRUE(space.Fits()) << "COM" << port << " needs " << space.needed.width()
                                      << " px, has " << space.room.width();
        }
        // The first line is the caption shown before Find, the second the device path. They are
        // equal here because the caption was the bare path.
        EXPECT_EQ(dialog.PortCaptionLabel(4)->toolTip().toStdString(),
                  flowmeter->devicePath() + "\n" + flowmeter->devicePath())
            << "the device's caption moved to the tooltip";
        EXPECT_EQ(Checked(dialog), 4) << "the one flowmeter, where the checked port had none";
        // Control 1 accepts the dialog, which is what stores the checked port 4; control 2 would
        // leave port 1 stored.
        QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
    });

    EXPECT_EQ(StoredPort(), 4);
    // The silent line gets both probes but no SN or MN, since those follow only an answer.
    EXPECT_EQ(silent.receive(64, 300ms), "?\r?\r") << "the silent line heard the probe only";
    // minicom may send a byte of its own; every command of ours ends with a carriage return.
    EXPECT_EQ(held->transcript().find('\r'), std::string::npos) << "the held device was not opened";
    EXPECT_EQ(flowmeter->transcript(), kSearchTraffic) << "one search, however often pressed";
}

TEST_F(FindTest, TwoFlowmetersAreBothNamedOneBehindADeviceServerAndTheCheckStays)
{
    if (!testing::Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    const auto local = Flowmeter("58-100200");
    const auto remote = Flowmeter("59-315620");
    // The server stands between the dialog and the second flowmeter: port 2 is given its RFC 2217
    // address, never the device path itself.
    testing::Ser2net server({remote->devicePath()});
    ASSERT_EQ(server.problem(), "");
    MapPorts({{1, local->devicePath()}, {2, server.rfc2217(0)}, {6, "/nonexistent/ttyS9"}});
    // The stored port has a device that does not exist, so the check staying on 6 shows that even
    // a useless choice is kept when two flowmeters answer.
    StorePort(6);

    CSettings dialog;
    QSignalSpy ended(&dialog, &CSettings::searchEnded);
    RunModal(dialog, [&] {
        PressFind(dialog);
        ASSERT_TRUE(WaitForSearchEnd(ended));
        EXPECT_EQ(Caption(dialog, 1), "flowmeter 5975, serial 58-100200");
        EXPECT_EQ(Caption(dialog, 2), "flowmeter 5975, serial 59-315620");
        EXPECT_EQ(Checked(dialog), 6) << "two answered: the choice is the user's";
        QTest::mouseClick(dialog.GetDlgItem(2), Qt::LeftButton);  // Cancel stores nothing
    });
    EXPECT_EQ(StoredPort(), 6);
    EXPECT_EQ(local->transcript(), kSearchTraffic);
    EXPECT_EQ(remote->transcript(), kSearchTraffic);
}

// A line that answers the probe with "OK" lines and keeps sending them gives no numbers: it
// is not called a flowmeter, and the one flowmeter that did give them is checked.
TEST_F(FindTest, ALineThatGivesNoNumbersIsNoFlowmeterToCheck)
{
    testing::PtyPair flooding;
    // Declared after the line it writes to, so it is destroyed before that line.
    const testing::Flood flood(flooding, "OK\r\n");
    const auto flowmeter = Flowmeter("59-315620");
    MapPorts({{2, flooding.devicePath()}, {3, flowmeter->devicePath()}});
    // Port 1 has no device here, so the check must leave it, and it must pass over port 2, which
    // answered, to reach 3.
    StorePort(1);

    CSettings dialog;
    QSignalSpy ended(&dialog, &CSettings::searchEnded);
    RunModal(dialog, [&] {
        PressFind(dialog);
        ASSERT_TRUE(WaitForSearchEnd(ended));
        EXPECT_EQ(Caption(dialog, 2), "answered, but gave no numbers");
        EXPECT_EQ(Caption(dialog, 3), "flowmeter 5975, serial 59-315620");
        EXPECT_TRUE(MeasureTextSpace(*dialog.PortCaptionLabel(2)).Fits());
        EXPECT_EQ(Checked(dialog), 3);
        QTest::mouseClick(dialog.GetDlgItem(2), Qt::LeftButton);
    });
}

// The bound is wide for a loaded machine; the bench measures the time against its target.
TEST_F(FindTest, EscapeInTheMiddleEndsTheSearchAtOnceAndClosesEveryPort)
{
    testing::PtyPair silent;
    const auto slow = Flowmeter("59-315620", /*twelveByteAnswer=*/false);
    MapPorts({{1, silent.devicePath()}, {2, slow->devicePath()}});
    StorePort(1);

    CSettings dialog;
    std::size_t before = 0;
    testing::Stopwatch sinceEscape;
    const int result = RunModal(dialog, [&] {
        // Counted with the dialog and all lines open but before Find, so a difference at the end
        // can come only from the search.
        before = testing::CountOpenDescriptors();
        PressFind(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Caption(dialog, 2) == "looking..."; }, 2000));
        QTest::qWait(200);  // both probes wait for their answers now
        ASSERT_TRUE(dialog.searching());
        // Restarted right before the key, so the time covers the cancelling and closing but not
        // the waits above.
        sinceEscape.restart();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_LT(sinceEscape.seconds(), 1.0) << "the probes' 2 s waits were not waited out";
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.searching());
    EXPECT_EQ(testing::CountOpenDescriptors(), before);
    EXPECT_EQ(StoredPort(), 1);
    // Both probes went out, but the search ended before it could ask for SN or MN.
    EXPECT_EQ(slow->transcript(), "?\r?\r");
}

}  // namespace
}  // namespace zqv
