#include "MainWindowTesting.h"

#include <QElapsedTimer>

#include "protocol/SettingCommands.h"
#include "serial/PortAssignment.h"
#include "setup/FormMessages.h"

namespace zqv::e2e {
namespace {

// What the window says of a rate that the silent flowmeter did not get back.
QString RateNotPutBackText(int rate)
{
    std::string text(text::kRateNotPutBack);
    text.replace(text.find(text::kRatePlaceholder), text::kRatePlaceholder.size(),
                 std::to_string(rate));
    return QString::fromStdString(text);
}

// The main window against a flowmeter that has been read once (so its inputs are open) and
// then falls silent after a given number of commands: every operation meets a wait that only
// its 10 s deadline or a cancel ends.
class Responsive : public MainWindowTest {
public:
    Responsive() : MainWindowTest(ModelOptions(sim::Model::Series597)) {}

    void ReadThenGoSilentAfter(int answered)
    {
        StorePort(1);
        Show();
        Read();
        sim::Faults faults;
        faults.silentAfterCommands = answered;
        flowmeter.setFaults(faults);
        flowmeter.clearTranscript();
        rate = flowmeter.current().sampleRate;
    }

    // Runs `act` once, on the window's thread, when the flowmeter has received `sent` and
    // the operation is waiting for its answer.
    void WhenWaitingAfter(const std::string& sent, std::function<void()> act)
    {
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [this, sent, act] {
            if (flowmeter.transcript() != sent) return;
            watcher.stop();
            act();
        });
        watcher.start();
    }

    int rate = 0;
    QTimer watcher;
};

TEST_F(Responsive, ReadKeepsTheWindowLiveDropsInputAndEndsOnEscape)
{
    ReadThenGoSilentAfter(2);  // the rate query and 2 ms are answered
    const QString rateBefore = Edit(control::kSampleRate)->text();

    // A timer on the window's thread: its largest gap is how long the window went unserved.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer heartbeat;
    heartbeat.setInterval(20);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });

    QString titleWhileWaiting;
    bool waitCursorWhileWaiting = false;
    QElapsedTimer sinceEscape;
    messages.Answer(QMessageBox::Ok);  // the silent flowmeter did not get its rate back
    const std::string sent = "?\r?\rRSR\rSSR0002\rSN\r";
    WhenWaitingAfter(sent, [&] {
        titleWhileWaiting = window->windowTitle();
        waitCursorWhileWaiting = QApplication::overrideCursor() &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        Type(control::kSampleRate, "77");  // dropped
        Click(control::kDefault);          // dropped: no question, no second operation
        sinceTick.start();
        heartbeat.start();
        QTimer::singleShot(300, [&] {
            sinceEscape.start();
            QTest::keyClick(window.get(), Qt::Key_Escape);
        });
    });
    Read();
    const qint64 cancelToEndMs = sinceEscape.elapsed();
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    heartbeat.stop();

    EXPECT_EQ(titleWhileWaiting, "ZQVsetup - Reading (4 of 14)");
    EXPECT_TRUE(waitCursorWhileWaiting);
    EXPECT_LT(longestGapMs, 1000);
    // The wait ends at once; putting the rate back on a silent line waits 1 s at most.
    EXPECT_LT(cancelToEndMs, 3000);
    EXPECT_EQ(flowmeter.transcript(), sent + SampleRateCommand(rate));
    // The rate was read before the cancel and keeps its text; the span, not reached, is empty.
    EXPECT_EQ(Edit(control::kSampleRate)->text(), rateBefore);
    EXPECT_EQ(Edit(control::kAnalogSpan)->text(), "");
    // The identity, not reached, shows its captions alone, as at start.
    EXPECT_EQ(Item<QLabel>(control::kSerialNumber)->text(), "Serial Number:");
    EXPECT_EQ(Item<QLabel>(control::kModelNumber)->text(), "Model Number:");
    EXPECT_EQ(Item<QLabel>(control::kCalDate)->text(), "Calibration Date:");
    EXPECT_TRUE(window->isVisible());
    // No box for a cancelled Read: the title says it for a moment.
    EXPECT_EQ(window->windowTitle(), "ZQVsetup - Read cancelled.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "ZQVsetup"; }, 30000))
        << window->windowTitle().toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, RateNotPutBackText(rate));
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
}

TEST_F(Responsive, TheCloseBoxCancelsASendThenAsksBeforeClosing)
{
    ReadThenGoSilentAfter(3);  // the rate query, 2 ms and the display update rate
    const sim::Settings savedBefore = flowmeter.saved();
    Type(control::kDisplayUpdateRate, "1200");
    Type(control::kAnalogSpan, "20");
    messages.Answer(QMessageBox::Yes);  // save the current settings?
    messages.Answer(QMessageBox::Ok);   // cancelled, nothing saved
    messages.Answer(QMessageBox::Ok);   // the rate could not be put back
    messages.Answer(QMessageBox::Yes);  // close with unsent changes?
    const std::string sent = "?\r?\rRSR\rSSR0002\rSUR1200\rSAS020\r";
    WhenWaitingAfter(sent, [&] { window->close(); });
    Click(control::kSend);

    EXPECT_EQ(flowmeter.transcript(), sent + SampleRateCommand(rate));
    EXPECT_EQ(flowmeter.saved(), savedBefore);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].text, QString::fromLatin1(text::kCancelledNothingSaved.data(),
                                                text::kCancelledNothingSaved.size()));
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(seen[2].text, RateNotPutBackText(rate));
    EXPECT_FALSE(window->isVisible());
}

// The wait cursor belongs to the application; a box that waits for the user shows the arrow.
TEST_F(Responsive, MessageBoxesOfAnOperationShowTheArrow)
{
    StorePort(1);
    Show();
    SetPortDevice(1, "/nonexistent/flowmeter");
    struct CursorAtShow : QObject {
        bool eventFilter(QObject* target, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(target))
                shapes.push_back(QApplication::overrideCursor()
                                     ? QApplication::overrideCursor()->shape()
                                     : Qt::ArrowCursor);
            return false;
        }
        std::vector<Qt::CursorShape> shapes;
    } cursorAtShow;
    qApp->installEventFilter(&cursorAtShow);
    messages.Answer(QMessageBox::Ok);
    Read();
    qApp->removeEventFilter(&cursorAtShow);
    EXPECT_EQ(cursorAtShow.shapes, std::vector<Qt::CursorShape>{Qt::ArrowCursor});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace zqv::e2e
