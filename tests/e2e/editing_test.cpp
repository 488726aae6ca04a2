/*
 * Drives the main window against a simulated flowmeter and checks what typing, list picks, Enter
 * and the buttons do to the form, to the Send button and to the commands on the line. The fixture
 * opens the window and reads once, so a test begins with a filled form and Send disabled. Answers
 * to message boxes are queued before the action that opens them, and TakeSeen gives the boxes
 * afterwards. Where traffic is checked, clearTranscript comes first, so that the commands of
 * earlier steps are not counted.
 */
#include <QContextMenuEvent>
#include <QMenu>

#include "MainWindowTesting.h"
#include "setup/FormMessages.h"
#include "ui/CAboutDlg.h"

namespace zqv::e2e {
namespace {

class Editing : public MainWindowTest {
public:
    void SetUp() override
    {
        // Stored before Show, because a window that finds no port stored opens the port dialog at
        // start.
        StorePort(1);
        Show();
        Read();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs from a
        // form that already counts as edited.
        ASSERT_FALSE(Enabled(control::kSend));
    }
};

TEST_F(Editing, EveryEditAndPickUnlocksSendAndAReadLocksItAgain)
{
    // These are calls to make later, not results: each runs after a Read of its own, so one change
    // cannot leave Send enabled for the next.
    const std::function<void()> changes[] = {
        [&] { QTest::keyClicks(Edit(control::kSampleRate), "5"); },
        [&] { QTest::keyClicks(Edit(control::kDisplayUpdateRate), "5"); },
        [&] { QTest::keyClicks(Edit(control::kAnalogSpan), "5"); },
        [&] { QTest::keyClicks(Edit(control::kAnalogZero), "5"); },
        [&] { QTest::keyClicks(Edit(control::kScrollRate), "5"); },
        [&] { Pick(control::kUnitsList, "Standard L/min"); },
        [&] { Pick(control::kGasList, "Air/Oxygen Mixture"); },
        [&] { Pick(control::kScrollModeList, "Pressure Only"); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        Read();  // shows new texts in every edit: none of that counts as an edit
        EXPECT_FALSE(Enabled(control::kSend));
        EXPECT_FALSE(window->form().m_modified);
        changes[i]();
        EXPECT_TRUE(Enabled(control::kSend));
        EXPECT_TRUE(window->form().m_modified);
    }
}

TEST_F(Editing, GasAndScrollModePicksSwitchTheirCompanionBoxes)
{
    struct PickCase {
        int list;
        const char* item;
        int companion;
        bool enabled;
    };
    // The rows run in order on one window, and each starts from what the row before left.
    // Air/Oxygen Mixture stands twice so that both Nitrous Oxide and Air are seen to turn an
    // enabled O2 box off.
    const PickCase picks[] = {
        {control::kGasList, "Air/Oxygen Mixture", control::kO2Percent, true},
        {control::kGasList, "Nitrous Oxide", control::kO2Percent, false},
        {control::kGasList, "Air/Oxygen Mixture", control::kO2Percent, true},
        {control::kGasList, "Air", control::kO2Percent, false},
        {control::kScrollModeList, "Pressure Only", control::kScrollRate, false},
        {control::kScrollModeList, "Flow - Temperature", control::kScrollRate, true},
        {control::kScrollModeList, "Flow Only", control::kScrollRate, false},
        {control::kScrollModeList, "Temperature - Pressure - Pressure", control::kScrollRate, true},
    };
    for (const PickCase& p : picks) {
        Pick(p.list, p.item);
        EXPECT_EQ(Enabled(p.companion), p.enabled) << p.item;
    }
}

TEST_F(Editing, AnalogZeroTakesOneLeadingMinusTheOtherBoxesDigitsOnly)
{
    struct TypingCase {
        int edit;
        const char* typed;
        const char* shown;
    };
    // Keys are filtered one at a time. Of "--4-2" the first minus is kept because it leads, the
    // second is dropped, 4 stays, the third minus is dropped because it no longer stands in front,
    // and 2 stays: "-42".
    const TypingCase cases[] = {
        {control::kAnalogZero, "-42", "-42"},  {control::kAnalogZero, "--4-2", "-42"},
        {control::kAnalogZero, "4-2", "42"},   {control::kAnalogZero, "1a.5 ", "15"},
        {control::kSampleRate, "-42", "42"},   {control::kDisplayUpdateRate, "1,000", "1000"},
        {control::kAnalogSpan, "+150", "150"}, {control::kO2Percent, "-40%", "40"},
        {control::kScrollRate, "-3", "3"},
    };
    Pick(control::kGasList, "Air/Oxygen Mixture");  // the O2 box takes typing only then
    for (const TypingCase& t : cases) {
        // The analog zero box comes up four times running, so Type has to replace the old text; if
        // it appended, the second row could not read "-42".
        Type(t.edit, t.typed);
        EXPECT_EQ(Edit(t.edit)->text(), t.shown) << t.edit << " typed " << t.typed;
    }
    // A minus typed in front of digits already there is taken too.
    QLineEdit* zero = Edit(control::kAnalogZero);
    Type(control::kAnalogZero, "7");
    // Home puts the cursor before the 7. The minus then goes in with keyClicks, since Type would
    // replace the digit.
    QTest::keyClick(zero, Qt::Key_Home);
    QTest::keyClicks(zero, "-");
    EXPECT_EQ(zero->text(), "-7");
}

TEST_F(Editing, IdentityShowsTheValueBelowItsCaptionAsPlainText)
{
    // Set before another Read, since the Read in SetUp already filled the labels with the former
    // identity.
    flowmeter.setIdentity({"<b>59</b>-1", "5975", "27/06/2025"});
    Read();
    auto* serial = Item<QLabel>(control::kSerialNumber);
    EXPECT_EQ(serial->text(), "Serial Number:\n<b>59</b>-1");
    // text() gives the tags back in either format, so the format needs its own check: with
    // QLabel's default, Qt::AutoText, the serial number would be drawn in bold and its tags
    // hidden.
    EXPECT_EQ(serial->textFormat(), Qt::PlainText);
    EXPECT_EQ(Item<QLabel>(control::kModelNumber)->text(), "Model Number:\n5975");
    // The form keeps the flowmeter's carriage return through a show and a take.
    EXPECT_EQ(Taken().m_serialNumber, "Serial Number:\r<b>59</b>-1");
    EXPECT_EQ(Taken().m_calDate, "Calibration Date:\r27/06/2025");
}

TEST_F(Editing, EnterRunsSendOnlyWhileSendIsEnabled)
{
    QLineEdit* rate = Edit(control::kSampleRate);
    rate->setFocus();
    flowmeter.clearTranscript();
    QTest::keyClick(rate, Qt::Key_Return);  // a confirmation here would fail the test
    // Lets the event loop run, so that a box or command that Enter had only queued would show up
    // in the checks below.
    QTest::qWait(50);
    EXPECT_TRUE(messages.TakeSeen().empty());
    EXPECT_EQ(flowmeter.transcript(), "");

    Type(control::kSampleRate, "120");
    messages.Answer(QMessageBox::Yes);
    QTest::keyClick(rate, Qt::Key_Return);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QString::fromLatin1(text::kConfirmSend));
    // The rate goes out padded to four digits, 120 as SSR0120, and SAVE comes after it as the last
    // command.
    EXPECT_TRUE(flowmeter.transcript().ends_with("SSR0120\rSAVE\r")) << flowmeter.transcript();
    EXPECT_EQ(flowmeter.saved().sampleRate, 120);
    EXPECT_FALSE(Enabled(control::kSend));
}

// A save the flowmeter refuses is not reported as done: after Send and after Restore defaults
// one warning box says so, and the traffic is that of any save.
TEST_F(Editing, ARefusedSaveWarnsAfterSendAndAfterRestoreDefaults)
{
    flowmeter.refuse("SAVE");
    // Taken once for both passes: neither operation may change what the flowmeter has saved.
    const sim::Settings savedBefore = flowmeter.saved();
    for (const int button : {control::kSend, control::kDefault}) {
        SCOPED_TRACE(button);
        Type(control::kSampleRate, "120");
        // The first answer is for the confirmation, the second for the warning, which is therefore
        // seen[1] below.
        messages.Answer(QMessageBox::Yes);
        messages.Answer(QMessageBox::Ok);
        flowmeter.clearTranscript();
        Click(button);
        const std::vector<SeenMessage> seen = messages.TakeSeen();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, QString::fromLatin1(text::kSaveNotConfirmed));
        EXPECT_EQ(seen[1].icon, QMessageBox::Warning);
        EXPECT_EQ(seen[1].buttons, QMessageBox::Ok);
        // Shows that SAVE was sent and refused. Unchanged saved settings alone would look the same
        // if it had never been sent.
        EXPECT_NE(flowmeter.transcript().find("SAVE\r"), std::string::npos);
        EXPECT_EQ(flowmeter.saved(), savedBefore);
    }
}

TEST_F(Editing, AFocusedButtonTakesEnterItself)
{
    Type(control::kSampleRate, "120");
    // Send must be enabled here, or Enter could not have reached it and the test would prove
    // nothing.
    ASSERT_TRUE(Enabled(control::kSend));
    QWidget* read = Item(control::kRead);
    read->setFocus();
    flowmeter.clearTranscript();
    QTest::keyClick(read, Qt::Key_Return);  // Read, not Send: no confirmation
    EXPECT_TRUE(flowmeter.transcript().starts_with("?\r?\rRSR\rSSR0002\rSN\r"))
        << flowmeter.transcript();
    EXPECT_FALSE(Enabled(control::kSend));
}

// Opens the About dialog one way and gives what opened.
QString OpenedAbout(const std::function<void()>& open)
{
    // Stays empty if no dialog opens. The test checks for that, as two failures would otherwise
    // compare equal.
    QString opened;
    // Set up before open(), which may not return until the modal dialog is closed; reject() closes
    // it.
    WhenModalOpens<CAboutDlg>([&](CAboutDlg& about) {
        opened = QString("%1 \"%2\"").arg(about.metaObject()->className(), about.windowTitle());
        about.reject();
    });
    open();
    return opened;
}

TEST_F(Editing, AboutMenuItemAndAboutButtonOpenTheSameDialog)
{
    const QString fromButton = OpenedAbout([&] { Click(control::kAbout); });

    const QString fromMenu = OpenedAbout([&] {
        // Timed before the event is sent, because a menu that runs its own event loop would hold
        // sendEvent until it closes.
        QTimer::singleShot(50, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QStringList items;
            for (QAction* action : menu->actions()) items << action->text();
            EXPECT_EQ(items, (QStringList{"&About ZQVsetup...", "", "Save Settings As...",
                                          "Open Settings...", "History...",
                                          "Save Record of the Last Change as PDF..."}));
            QAction* item = menu->actions().front();
            // A real click at the middle of the first item's rectangle, so the menu's own mouse
            // handling is tested and not just the action.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        const QPoint where(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, window->mapToGlobal(where));
        QApplication::sendEvent(window.get(), &event);
    });

    EXPECT_FALSE(fromButton.isEmpty());
    EXPECT_EQ(fromMenu, fromButton);
}

}  // namespace
}  // namespace zqv::e2e
