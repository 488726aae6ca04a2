/*
 * Opens the port dialog modally, works it with mouse and keys, and compares what it shows with
 * what the profile holds afterwards. The steps of a test run in the callback given to RunModal,
 * while stored values are mostly read once it has returned. Controls are found by number: 1 is OK,
 * 2 is Cancel, and Comm n is 1019 + n. The first group of tests covers the stored port number and
 * the layout; the second puts the dialog over a made-up device tree and follows captions and kept
 * devices. Profile, device root and port devices are shared by the whole process, so the fixtures
 * set them before a dialog opens.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <QLabel>

#include "DialogTesting.h"
#include "profile/Profile.h"
#include "serial/PortAssignment.h"
#include "tests/support/FakeDeviceTree.h"
#include "ui/CSettings.h"

namespace zqv {
namespace {

using testing::RunModal;

// Starts each test with a fresh profile, so that no port number stored by an earlier test is seen.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::UseFreshProfile(); }

    // The key is read as "Commport" and written as "CommPort", so these tests rely on the profile
    // ignoring case in key names. A missing value reads as 0, the same as a stored 0.
    static int Stored() { return GetProfileInt("Settings", "Commport", 0); }
    static void Store(int port) { ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", port)); }

    // The ports whose buttons are checked, as a number n for "Comm n".
    std::vector<int> CheckedPorts() const
    {
        // Collects every checked button instead of stopping at the first, so two checked at once,
        // or none, also show up in a comparison.
        std::vector<int> ports;
        // The button's number is worked out from the port: for port 3 it is kFirstPortButton + 2,
        // which is 1022.
        for (int port = 1; port <= 8; ++port) {
            if (dialog_.GetDlgItemAs<QAbstractButton>(CSettings::kFirstPortButton - 1 + port)
                    ->isChecked())
                ports.push_back(port);
        }
        return ports;
    }

    void Click(int port)
    {
        QTest::mouseClick(dialog_.GetDlgItem(CSettings::kFirstPortButton - 1 + port),
                          Qt::LeftButton);
    }
    void PressOk() { QTest::mouseClick(dialog_.GetDlgItem(1), Qt::LeftButton); }

    // Built with the fixture, before SetUp and before a test calls Store. The stored port can
    // therefore appear only if the dialog reads the profile when it opens.
    CSettings dialog_;
};

TEST_F(SettingsTest, ShowsTheStoredPortAndOkKeepsIt)
{
    Store(3);
    const int result = RunModal(dialog_, [&] {
        EXPECT_EQ(CheckedPorts(), std::vector<int>{3});
        EXPECT_EQ(dialog_.GetDlgItemAs<QAbstractButton>(1022)->text(), "Comm 3");
        QTest::keyClick(&dialog_, Qt::Key_Return);  // the focus is on OK
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Stored(), 3);
}

TEST_F(SettingsTest, AnotherPortClearsTheFirstAndOkStoresIt)
{
    Store(2);
    RunModal(dialog_, [&] {
        // Comm 2 is checked at this point; the click has to clear it as well as check Comm 6.
        Click(6);
        EXPECT_EQ(CheckedPorts(), std::vector<int>{6});
        PressOk();
    });
    EXPECT_EQ(Stored(), 6);
}

TEST_F(SettingsTest, NothingStoredChecksNothingAndOkStoresMinus1019)
{
    // Stored() could not show this, as its default of 0 might also be a stored value; getting
    // 12345 back proves the key is missing.
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 12345), 12345);  // really nothing stored
    RunModal(dialog_, [&] {
        EXPECT_TRUE(CheckedPorts().empty());
        PressOk();
    });
    // A port is its button's number less 1019, so -1019 is what a number of 0, no button at all,
    // comes to.
    EXPECT_EQ(Stored(), -1019);
}

TEST_F(SettingsTest, StoredValueOutsideOneToEightChecksNothing)
{
    // 0 and 9 lie just outside the range, and -1019 is what OK stores when nothing is checked, so
    // the dialog has to cope with finding it again.
    for (int stored : {9, -1019, 0, -1, 1019}) {
        SCOPED_TRACE(stored);
        Store(stored);
        CSettings dialog;
        RunModal(dialog, [&] {
            for (int port = 1; port <= 8; ++port) {
                EXPECT_FALSE(
                    dialog.GetDlgItemAs<QAbstractButton>(CSettings::kFirstPortButton - 1 + port)
                        ->isChecked());
            }
            dialog.reject();
        });
        // Leaving without OK must not replace even a value the dialog cannot show.
        EXPECT_EQ(Stored(), stored);
    }
}

TEST_F(SettingsTest, EveryPortButtonStoresItsNumber)
{
    for (int port = 1; port <= 8; ++port) {
        CSettings dialog;
        RunModal(dialog, [&] {
            // From 1020 for Comm 1 to 1027 for Comm 8. From the second round on, the port before
            // it is stored, so each round has to change the value.
            QTest::mouseClick(dialog.GetDlgItem(1019 + port), Qt::LeftButton);
            QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
        });
        EXPECT_EQ(Stored(), port);
    }
}

TEST_F(SettingsTest, CancelEscapeAndCloseBoxStoreNothing)
{
    const std::vector<std::pair<const char*, std::function<void(CSettings&)>>> ways{
        {"Cancel", [](CSettings& d) { QTest::mouseClick(d.GetDlgItem(2), Qt::LeftButton); }},
        {"Escape", [](CSettings& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CSettings& d) { d.close(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        // Stored anew for each way, so that one way storing a port by mistake does not spoil the
        // next.
        Store(4);
        CSettings dialog;
        const int result = RunModal(dialog, [&] {
            // Picks Comm 7 first; if the choice were still 4, finding 4 stored afterwards would
            // prove nothing.
            QTest::mouseClick(dialog.GetDlgItem(1026), Qt::LeftButton);
            cancel(dialog);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(Stored(), 4);
    }
}

TEST_F(SettingsTest, TabMovesBetweenTheThreeButtonsOnly)
{
    RunModal(dialog_, [&] {
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(1));
        // Each key goes to whatever has the focus, so the steps form one chain: OK, Cancel, Find
        // and back to OK, with the port buttons passed over.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(CSettings::kFindButton));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(1));
        dialog_.reject();
    });
}

TEST_F(SettingsTest, FindSitsUnderCancelAtItsSizeAndSaysWhatItDoes)
{
    RunModal(dialog_, [&] {
        const QWidget* cancel = dialog_.GetDlgItem(2);
        const auto* find = dialog_.GetDlgItemAs<QAbstractButton>(CSettings::kFindButton);
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->text(), "Find");
        EXPECT_EQ(find->size(), cancel->size());
        EXPECT_EQ(find->x(), cancel->x());
        // QRect's bottom() is the last row inside the rectangle: a Cancel at y 40 and 20 high ends
        // at 59, so Find may start at 60, touching but not overlapping.
        EXPECT_GT(find->y(), cancel->geometry().bottom());
        EXPECT_TRUE(dialog_.rect().contains(find->geometry()));
        EXPECT_TRUE(find->toolTip().startsWith("Ask every free port whether a flowmeter is there"))
            << find->toolTip().toStdString();
        dialog_.reject();
    });
}

// The dialog over a made-up computer: what each Comm n stands for, and what OK keeps of it.
class PortCaptionsTest : public ::testing::Test {
protected:
    // Without assigned devices this tree gives Comm 1 the adapter and Comm 2 ttyS0. ttyS1, added
    // with 0, gets no number, so Comm 3 has nothing connected.
    PortCaptionsTest()
    {
        testing::UseFreshProfile();
        computer.AddUsbAdapter({"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A1-if00-port0", "FTDI",
                                "FT232R USB UART", "A1", ""});
        computer.AddOnBoardPort("ttyS0", 4);
        computer.AddOnBoardPort("ttyS1", 0);
        SetSystemRoot(computer.root().string());
    }
    // Undoes what outlives the fixture, so that later tests find neither these port devices nor a
    // root whose tree is gone.
    ~PortCaptionsTest() override
    {
        ClearPortDevices();
        SetSystemRoot(formerRoot);
    }

    static QString Caption(CSettings& dialog, int port)
    {
        return dialog.PortCaptionLabel(port)->text();
    }
    static QString Details(CSettings& dialog, int port)
    {
        return dialog.GetDlgItem(1019 + port)->toolTip();
    }

    // Member initializers run before the constructor's body, so this holds the root from before
    // SetSystemRoot replaces it.
    std::string formerRoot = SystemRoot();
    testing::FakeDeviceTree computer;
};

TEST_F(PortCaptionsTest, EachButtonSaysWhatItsPortStandsFor)
{
    SetPortDevice(3, "/nowhere/ttyUSB9");  // as the profile's "Ports" section can say
    SetPortDevice(4, "rfc2217://10.0.0.7:4001");
    // The details name the adapter by its by-id path, while the caption uses the short ttyUSB0.
    const std::string adapter = computer.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    CSettings dialog;
    RunModal(dialog, [&] {
        EXPECT_EQ(Caption(dialog, 1), "ttyUSB0: FTDI FT232R USB UART");
        EXPECT_EQ(Details(dialog, 1),
                  QString::fromStdString(adapter + "\nFTDI FT232R USB UART, serial A1"));
        EXPECT_EQ(dialog.GetDlgItem(1020)->accessibleDescription(), Details(dialog, 1));
        EXPECT_EQ(Caption(dialog, 2), "ttyS0: on-board serial port");
        EXPECT_TRUE(Caption(dialog, 3).startsWith("not present: "))
            << Caption(dialog, 3).toStdString();
        EXPECT_EQ(Details(dialog, 3), "/nowhere/ttyUSB9 does not exist.");
        EXPECT_EQ(Caption(dialog, 4), "rfc2217://10.0.0.7:4001");
        EXPECT_EQ(Details(dialog, 4),
                  "rfc2217://10.0.0.7:4001\nA port on a serial device server, reached over the "
                  "network.");
        // The caption is a label of its own; the button's text stays "Comm n" whatever is
        // connected.
        for (int port = 5; port <= 8; ++port) {
            EXPECT_EQ(Caption(dialog, port), "nothing connected");
            EXPECT_EQ(dialog.GetDlgItemAs<QAbstractButton>(1019 + port)->text(),
                      QString("Comm %1").arg(port));
        }
        dialog.reject();
    });
}

TEST_F(PortCaptionsTest, OkKeepsTheDeviceOfTheChosenPortSoThatItNoLongerMoves)
{
    CSettings dialog;
    RunModal(dialog, [&] {
        QTest::mouseClick(dialog.GetDlgItem(1021), Qt::LeftButton);  // Comm 2, the on-board port
        QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
    });
    EXPECT_EQ(GetProfileInt("Settings", "Commport", 0), 2);
    // OK stores two things: the port number, and under "COM2" the path of the device it stood for.
    EXPECT_EQ(GetProfileString("Ports", "COM2", ""), computer.Dev("ttyS0"));

    // A second adapter comes: Comm 1 and the rest shift, Comm 2 stays.
    computer.AddUsbAdapter({"ttyUSB1", "usb-Another-if00-port0", "", "", "", ""});
    // ttyS0 now belongs to Comm 2, so the first adapter moves from Comm 1 past it to Comm 3.
    EXPECT_EQ(DevicePathForPort(2), computer.Dev("ttyS0"));
    EXPECT_EQ(DevicePathForPort(3),
              computer.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
}

TEST_F(PortCaptionsTest, OkOnAnAdapterKeepsItsByIdNameAndOnNothingKeepsNoDevice)
{
    {
        CSettings dialog;
        RunModal(dialog, [&] {
            QTest::mouseClick(dialog.GetDlgItem(1020), Qt::LeftButton);
            QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
        });
    }
    // The by-id path is kept and not the ttyUSB0 node, whose number can change when adapters are
    // plugged in again.
    EXPECT_EQ(GetProfileString("Ports", "COM1", ""),
              computer.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    {
        CSettings dialog;
        RunModal(dialog, [&] {
            QTest::mouseClick(dialog.GetDlgItem(1026), Qt::LeftButton);  // Comm 7: nothing there
            QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
        });
    }
    EXPECT_EQ(GetProfileInt("Settings", "Commport", 0), 7);
    // Getting the default back shows that no "COM7" entry was written, though 7 itself was stored
    // as the port.
    EXPECT_EQ(GetProfileString("Ports", "COM7", "none"), "none");
}

TEST_F(PortCaptionsTest, TheDevicesAreReadAfreshEachTimeTheDialogOpens)
{
    {
        CSettings dialog;
        RunModal(dialog, [&] {
            EXPECT_EQ(Caption(dialog, 3), "nothing connected");
            dialog.reject();
        });
    }
    // Added without setting the root again: the next dialog has to look at the tree itself to give
    // ttyS4 the free Comm 3.
    computer.AddOnBoardPort("ttyS4", 4);
    CSettings dialog;
    RunModal(dialog, [&] {
        EXPECT_EQ(Caption(dialog, 3), "ttyS4: on-board serial port");
        dialog.reject();
    });
}

}  // namespace
}  // namespace zqv
