// Shows each secondary window and saves a picture of it into the folder given:
//   xvfb-run -a build/tests/ui/ui_screenshots docs
// The profile is a temporary one with port 3 stored, and the port dialog sees a made-up
// computer with two USB adapters and one on-board port; after Find, one with a simulated
// flowmeter on one adapter, nothing answering on the other, and a port set to a device that
// is not there.

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "profile/Profile.h"
#include "serial/PortAssignment.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ScreenshotMain.h"
#include "ui/CAboutDlg.h"
#include "ui/CSettings.h"
#include "ui/HelpBox.h"

namespace {

bool Save(zqv::TemplateDialog& dialog, const QString& path, const std::function<void()>& prepare)
{
    bool saved = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (!QTest::qWaitForWindowExposed(&dialog)) std::fprintf(stderr, "window not shown\n");
        prepare();
        QTest::qWait(200);  // let the style finish painting
        saved = dialog.grab().save(path);
        dialog.reject();
    });
    dialog.DoModal();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool ShootFind(const QDir& out);

bool ShootDialogs(const QDir& out)
{
    zqv::testing::FakeDeviceTree computer;
    computer.AddUsbAdapter({"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A10K3RPM-if00-port0", "FTDI",
                            "FT232R USB UART", "A10K3RPM", ""});
    computer.AddUsbAdapter({"ttyACM0", "usb-Prolific_USB-Serial_Controller_D-if00", "Prolific",
                            "USB-Serial Controller D", "", ""});
    computer.AddOnBoardPort("ttyS0", 4);
    computer.AddOnBoardPort("ttyS1", 0);
    zqv::SetSystemRoot(computer.root().string());

    bool ok = true;
    {
        zqv::CSettings settings;
        ok &= Save(settings, out.filePath("settings.png"), [] {});
    }
    {
        zqv::CAboutDlg about;
        ok &= Save(about, out.filePath("about.png"), [] {});
    }
    {
        zqv::HelpBox help;
        ok &= Save(help, out.filePath("help.png"), [&] {
            auto* topics = help.GetDlgItemAs<QListWidget>(zqv::HelpBox::kTopicList);
            topics->setCurrentItem(topics->findItems("Flow Units", Qt::MatchExactly).value(0));
        });
    }
    return ok && ShootFind(out);
}

bool ShootFind(const QDir& out)
{
    zqv::sim::PtyFlowmeter flowmeter;
    flowmeter.setIdentity({"59-315620", "5975", "27/06/2025"});
    zqv::testing::PtyPair silent;
    zqv::testing::FakeDeviceTree computer;
    computer.AddUsbAdapter({"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A10K3RPM-if00-port0", "FTDI",
                            "FT232R USB UART", "A10K3RPM", flowmeter.devicePath()});
    computer.AddUsbAdapter({"ttyACM0", "usb-Prolific_USB-Serial_Controller_D-if00", "Prolific",
                            "USB-Serial Controller D", "", silent.devicePath()});
    zqv::SetSystemRoot(computer.root().string());
    zqv::SetPortDevice(3, "/dev/ttyUSB5");

    zqv::CSettings settings;
    QSignalSpy ended(&settings, &zqv::CSettings::searchEnded);
    const bool saved = Save(settings, out.filePath("settings-find.png"), [&] {
        QTest::mouseClick(settings.GetDlgItem(zqv::CSettings::kFindButton), Qt::LeftButton);
        if (!ended.wait(10000)) std::fprintf(stderr, "the search did not end\n");
    });
    zqv::SetPortDevice(3, {});
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    return zqv::testing::ScreenshotMain(argc, argv, 3, ShootDialogs);
}
