// Saves pictures of the main window into the folder given, against the simulated flowmeter:
//   xvfb-run -a build/tests/e2e/e2e_screenshots docs
// main-start.png at start, main-read-597x.png and main-read-58xx.png after a Read,
// main-send-refused.png after a Send whose analog span the flowmeter refused,
// main-reading.png during a Read that waits on a silent flowmeter, with the window's title
// (drawn above the picture: no window manager draws one here); main-menu-settings.png with
// the context menu open after a Read, its settings-file items enabled; the warnings after an
// operation: rate-not-put-back.png after a Read whose sample rate could not be set back,
// defaults-refused.png after Restore defaults that the flowmeter refused, line-lost.png after
// a Send during which the line was lost; history.png with the History dialog after two Sends.
// The profile is a temporary one with port 1 stored; COM1 is the simulator.

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QPainter>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "profile/Profile.h"
#include "serial/PortAssignment.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "tests/support/ScreenshotMain.h"
#include "tests/support/SimulatorOnCom.h"
#include "ui/CZQVsetupDlg.h"
#include "ui/HistoryDialog.h"

namespace {

using namespace zqv;

// Answers the next message box with Yes.
void AnswerYesToNextMessage()
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            box->button(QMessageBox::Yes)->click();
        }
    });
    poll->start();
}

// Shows a main window over a fresh simulated flowmeter of the model given, lets `act` work
// it, and saves its picture.
bool Shoot(sim::Model model, const QString& path, const std::function<void(CZQVsetupDlg&)>& act)
{
    testing::SimulatorOnCom simulator(testing::ModelOptions(model));
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    act(window);
    QTest::qWait(200);  // let the style finish painting
    const bool saved = window.grab().save(path);
    window.reject();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

void Click(CZQVsetupDlg& window, int button)
{
    QTest::mouseClick(window.GetDlgItem(button), Qt::LeftButton);
}

// Presses Read with COM1 pointing at a device that is not there, and saves the picture of the
// not-found box that it opens.
bool ShootNotFound(const QString& path)
{
    testing::SimulatorOnCom simulator;
    SetPortDevice(1, "/dev/ttyUSB3");
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    bool saved = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, &saved, path] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            QTest::qWait(200);
            saved = box->grab().save(path);
            box->accept();
        }
    });
    poll->start();
    Click(window, control::kRead);
    window.reject();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Restore defaults on a flowmeter that refuses SAVE: the confirmation is answered Yes, and
// the picture is of the warning that the save was not confirmed.
bool ShootSaveNotConfirmed(const QString& path)
{
    testing::SimulatorOnCom simulator(testing::ModelOptions(sim::Model::Series597));
    simulator.flowmeter.refuse("SAVE");
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    bool saved = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, &saved, path] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->isHidden()) return;
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        poll->deleteLater();
        poll->stop();
        QTest::qWait(200);
        saved = box->grab().save(path);
        box->accept();
    });
    poll->start();
    Click(window, control::kDefault);
    window.reject();
    const bool refusedSaveSent =
        simulator.flowmeter.transcript().find("SAVE\r") != std::string::npos;
    if (!refusedSaveSent) std::fprintf(stderr, "no SAVE reached the flowmeter\n");
    std::printf("%s %s\n", saved && refusedSaveSent ? "wrote" : "could not write",
                qPrintable(path));
    return saved && refusedSaveSent;
}

// Presses `button` on a main window over the simulated flowmeter `prepare` sets up, after
// `before` has worked the window; answers Yes to the question, accepts every other box, and
// saves the picture of the box whose text is `wanted`.
bool ShootWarning(const QString& path, std::string_view wanted,
                  const std::function<void(sim::PtyFlowmeter&)>& prepare, int button,
                  const std::function<void(CZQVsetupDlg&)>& before = {})
{
    testing::SimulatorOnCom simulator(testing::ModelOptions(sim::Model::Series597));
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    if (before) before(window);
    prepare(simulator.flowmeter);
    bool saved = false;
    const QString wantedText = QString::fromLatin1(wanted.data(), qsizetype(wanted.size()));
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->isHidden()) return;
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        if (box->text() == wantedText) {
            poll.stop();  // the wait below runs this timer's events too
            QTest::qWait(200);
            saved = box->grab().save(path);
            poll.start();
        }
        box->accept();
    });
    poll.start();
    Click(window, button);
    poll.stop();
    window.reject();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool ShootWarnings(const QDir& out)
{
    std::string rateText(text::kRateNotPutBack);
    rateText.replace(rateText.find(text::kRatePlaceholder), text::kRatePlaceholder.size(), "250");
    bool ok = ShootWarning(
        out.filePath("rate-not-put-back.png"), rateText,
        [](sim::PtyFlowmeter& flowmeter) { flowmeter.refuse("SSR0250"); }, control::kRead);
    ok &= ShootWarning(
        out.filePath("defaults-refused.png"), text::kDefaultsRefused,
        [](sim::PtyFlowmeter& flowmeter) { flowmeter.refuse("DEFAULT"); }, control::kDefault);
    ok &= ShootWarning(
        out.filePath("line-lost.png"), text::kLineLost,
        [](sim::PtyFlowmeter& flowmeter) {
            sim::Faults faults;
            faults.hangUpAfterCommands = 3;
            flowmeter.setFaults(faults);
        },
        control::kSend,
        [](CZQVsetupDlg& window) {
            Click(window, control::kRead);
            auto* span = window.GetDlgItemAs<QLineEdit>(control::kAnalogSpan);
            span->selectAll();
            QTest::keyClicks(span, "120");
        });
    return ok;
}

// The window's picture under a strip that shows its title, as a title bar would.
QImage WithTitle(QWidget& window)
{
    const QPixmap client = window.grab();
    const int strip = window.fontMetrics().height() * 2;
    QImage image(client.width(), client.height() + strip, QImage::Format_RGB32);
    image.fill(window.palette().color(QPalette::Highlight));
    QPainter painter(&image);
    painter.setPen(window.palette().color(QPalette::HighlightedText));
    painter.setFont(window.font());
    painter.drawText(QRect(0, 0, client.width(), strip), Qt::AlignCenter, window.windowTitle());
    painter.drawPixmap(0, strip, client);
    return image;
}

// A Read of a flowmeter that answers up to the model number and then keeps silent: the
// picture is taken while the Read waits, then Escape ends it.
bool ShootMidRead(const QString& path)
{
    testing::SimulatorOnCom simulator(testing::ModelOptions(sim::Model::Series597));
    sim::Faults faults;
    faults.silentAfterCommands = 4;  // the rate query, 2 ms, serial and model number
    simulator.flowmeter.setFaults(faults);
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    bool saved = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!simulator.flowmeter.transcript().ends_with("DATE\r")) return;
        watcher.stop();
        QTimer::singleShot(300, [&] {
            saved = WithTitle(window).save(path);
            QTest::keyClick(&window, Qt::Key_Escape);
            // The cancelled Read cannot put the silent flowmeter's rate back, and says so.
            watcher.start();
        });
    });
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    watcher.start();
    Click(window, control::kRead);
    window.reject();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// After a Read, the context menu opened in the middle of the window: the picture is of the
// screen under the window and the menu, as the menu is a window of its own.
bool ShootContextMenu(const QString& path)
{
    testing::SimulatorOnCom simulator(testing::ModelOptions(sim::Model::Series597));
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    Click(window, control::kRead);
    bool saved = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        QTimer::singleShot(200, [&, menu] {
            const QRect area = window.frameGeometry().united(menu->frameGeometry());
            saved = window.screen()
                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(path);
            menu->close();
        });
    });
    poll.start();
    const QPoint middle = window.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, middle, window.mapToGlobal(middle));
    QApplication::sendEvent(&window, &event);
    window.reject();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Two Sends after a Read, then the History dialog from the context menu's item, the newest
// change selected.
bool ShootHistory(const QString& path)
{
    testing::SimulatorOnCom simulator(testing::ModelOptions(sim::Model::Series597));
    CZQVsetupDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not shown\n");
    Click(window, control::kRead);
    for (const char* span : {"150", "120"}) {
        auto* box = window.GetDlgItemAs<QLineEdit>(control::kAnalogSpan);
        box->selectAll();
        QTest::keyClicks(box, span);
        AnswerYesToNextMessage();
        Click(window, control::kSend);
    }
    bool saved = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<HistoryDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        QTimer::singleShot(200, [&, dialog] {
            saved = dialog->grab().save(path);
            dialog->reject();
        });
    });
    poll.start();
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == "History...") action->trigger();
    window.reject();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool ShootMainWindow(const QDir& out)
{
    const auto read = [](CZQVsetupDlg& window) { Click(window, control::kRead); };
    bool ok = true;
    ok &= Shoot(sim::Model::Series597, out.filePath("main-start.png"), [](CZQVsetupDlg&) {});
    ok &= Shoot(sim::Model::Series597, out.filePath("main-read-597x.png"), read);
    ok &= Shoot(sim::Model::Series58, out.filePath("main-read-58xx.png"), read);
    ok &= Shoot(sim::Model::Series597, out.filePath("main-send-refused.png"),
                [&](CZQVsetupDlg& window) {
                    read(window);
                    auto* span = window.GetDlgItemAs<QLineEdit>(control::kAnalogSpan);
                    span->selectAll();
                    QTest::keyClicks(span, "5000");
                    AnswerYesToNextMessage();
                    Click(window, control::kSend);
                });
    ok &= ShootMidRead(out.filePath("main-reading.png"));
    ok &= ShootNotFound(out.filePath("not-found-cause.png"));
    ok &= ShootSaveNotConfirmed(out.filePath("save-not-confirmed.png"));
    ok &= ShootContextMenu(out.filePath("main-menu-settings.png"));
    ok &= ShootWarnings(out);
    ok &= ShootHistory(out.filePath("history.png"));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    return zqv::testing::ScreenshotMain(argc, argv, 1, ShootMainWindow);
}
