#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QDeadlineTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "profile/Profile.h"
#include "setup/Controls.h"
#include "tests/support/SimulatorOnCom.h"
#include "ui/CZQVsetupDlg.h"

namespace zqv::e2e {

using testing::kReadQueries;
using testing::ModelOptions;

// Gives the running test a profile of its own, named after it.
inline void UseFreshProfile()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString("%1_%2").arg(info->test_suite_name(), info->name());
    QCoreApplication::setApplicationName(name.replace(u'/', u'_'));
}

// A message box as the user saw it.
struct SeenMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString informativeText;  // what went wrong, under a fixed text
};

// Answers the message boxes that the window opens, in order, with the buttons given, and
// keeps what each one showed. A box it has no answer for fails the test and is closed, so
// that an unexpected message never leaves a test waiting.
class MessageAnswerer {
public:
    MessageAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { AnswerIfShown(); });
        m_timer.start();
    }
    ~MessageAnswerer()
    {
        EXPECT_TRUE(m_answers.empty())
            << m_answers.size() << " expected message box(es) never shown";
    }

    void Answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    // Enter pressed on the box, as a user in a hurry does: its default button answers.
    void PressEnter() { m_answers.push_back(kEnter); }

    // What the boxes showed since the last call.
    std::vector<SeenMessage> TakeSeen() { return std::exchange(m_seen, {}); }

private:
    void AnswerIfShown()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_lastAnswered) return;
        m_lastAnswered = box;
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
            box->reject();
            return;
        }
        m_seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                          box->informativeText()});
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        if (m_answers.front() == kEnter) {
            m_answers.pop_front();
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        QAbstractButton* button = box->button(m_answers.front());
        m_answers.pop_front();
        if (button) {
            button->click();
        } else {
            ADD_FAILURE() << "the message box has no such button: " << box->text().toStdString();
            box->reject();
        }
    }

    static constexpr QMessageBox::StandardButton kEnter = QMessageBox::NoButton;

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::vector<SeenMessage> m_seen;
    QPointer<QMessageBox> m_lastAnswered;
};

// How long a test waits for a dialog that the code under test opens: generous, as a loaded
// machine may take seconds to show one, and bound by time, not by timer ticks, which a busy
// machine delivers few of.
inline constexpr std::chrono::seconds kDialogWait{60};

inline constexpr std::chrono::milliseconds kAnswerAgain{200};

enum class Answer {
    Once,           // act on the dialog once
    UntilItCloses,  // act again while it stays open: a file dialog ignores an accept until
                    // it has read the folder that the chosen file lies in
};

// Runs `act` on the first modal widget of type Dialog that opens, from a timer, so that it can
// answer a dialog that the code under test runs with exec(). A dialog that does not open within
// kDialogWait fails the test; one that opens later in the same test is closed, and one that
// stays open after UntilItCloses acted for kDialogWait is closed too, so that a test fails but
// never hangs.
template <class Dialog>
void WhenModalOpens(std::function<void(Dialog&)> act, Answer answer = Answer::Once)
{
    // A QObject, so that it goes as the timers of the tests always went, by deleteLater.
    struct Watch : QObject {
        QTimer timer{this};
        QDeadlineTimer deadline{kDialogWait};
        QDeadlineTimer again;  // when an answer that did not close the dialog is given again
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QPointer<Dialog> answered;
        bool failed = false;
    };
    auto* watch = new Watch;
    const auto stop = [watch] {
        watch->timer.stop();
        watch->deleteLater();
    };
    watch->timer.setInterval(10);
    QObject::connect(&watch->timer, &QTimer::timeout, [watch, stop, act, answer] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != watch->test) return stop();
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        const char* name = Dialog::staticMetaObject.className();
        if (watch->failed) {
            if (dialog) dialog->reject();  // shown too late, or never let go: closed
            return;
        }
        if (!dialog) {
            if (watch->answered) return stop();  // answered and closed
            if (watch->deadline.hasExpired()) {
                ADD_FAILURE() << "no " << name << " opened within " << kDialogWait.count() << " s";
                watch->failed = true;
            }
            return;
        }
        if (!watch->answered) {
            watch->answered = dialog;
            watch->deadline.setRemainingTime(kDialogWait);
            watch->again.setRemainingTime(kAnswerAgain);
            // Done the moment the dialog closes, whether an event loop runs after it or not.
            if (answer == Answer::UntilItCloses)
                QObject::connect(static_cast<QDialog*>(dialog), &QDialog::finished, watch, stop);
            act(*dialog);
            if (answer == Answer::Once) stop();
            return;
        }
        if (watch->deadline.hasExpired()) {
            ADD_FAILURE() << "the " << name << " stayed open after it was answered";
            watch->failed = true;
            dialog->reject();
            return;
        }
        if (!watch->again.hasExpired()) return;
        watch->again.setRemainingTime(kAnswerAgain);
        act(*dialog);  // still open: answered again
    });
    watch->timer.start();
}

// Answers the next file dialog with a path, as the user would pick it; `proposed`, when
// given, first gets the name the dialog proposed.
inline void AnswerFileDialog(const QString& path, QString* proposed = nullptr)
{
    WhenModalOpens<QFileDialog>(
        [path, proposed](QFileDialog& dialog) {
            if (proposed && proposed->isEmpty() && !dialog.selectedFiles().isEmpty())
                *proposed = QFileInfo(dialog.selectedFiles().constFirst()).fileName();
            // selectFile leaves the file name box alone while that box has the focus, as it
            // has once the shown dialog is active: a fast build gets there before the answer.
            if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, as its button does
        },
        Answer::UntilItCloses);
}

// The main window over a simulated flowmeter on COM1, with port 1 stored (or none).
class MainWindowTest : public ::testing::Test, public testing::SimulatorOnCom {
public:
    explicit MainWindowTest(sim::Options options = {}) : SimulatorOnCom(options)
    {
        UseFreshProfile();
    }

    static void StorePort(int port) { ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", port)); }

    // Shows the window as the application does, but without a loop of its own, so that the
    // test drives it step by step.
    void Show()
    {
        window = std::make_unique<CZQVsetupDlg>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <class Widget = QWidget>
    Widget* Item(int id) const
    {
        auto* widget = window->GetDlgItemAs<Widget>(id);
        EXPECT_NE(widget, nullptr) << "no control " << id;
        return widget;
    }
    QLineEdit* Edit(int id) const { return Item<QLineEdit>(id); }
    QComboBox* List(int id) const { return Item<QComboBox>(id); }
    bool Enabled(int id) const { return Item(id)->isEnabled(); }

    void Click(int button) { QTest::mouseClick(Item(button), Qt::LeftButton); }

    // Replaces an edit's text by typing, as the user does.
    void Type(int edit, const QString& text)
    {
        QLineEdit* box = Edit(edit);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // Picks an item with the arrow keys on the focused list, which is how QComboBox reports
    // a user's choice (activated).
    void Pick(int list, const QString& item)
    {
        QComboBox* box = List(list);
        const int target = box->findText(item, Qt::MatchExactly);
        ASSERT_GE(target, 0) << item.toStdString();
        box->setFocus();
        for (int step = 0; step < box->count() + 1 && box->currentIndex() != target; ++step)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentText(), item);
    }

    // Read, as the user presses it; the flowmeter's transcript starts afresh.
    void Read()
    {
        flowmeter.clearTranscript();
        Click(control::kRead);
    }

    FormTexts Taken()
    {
        window->form().TakeForm();
        return window->form();
    }

    MessageAnswerer messages;
    std::unique_ptr<CZQVsetupDlg> window;
};

// The ten controls locked until the first read, in the order the window locks them.
inline constexpr int kLockedAtStart[] = {
    control::kSend,           control::kScrollRate, control::kO2Percent,
    control::kScrollModeList, control::kUnitsList,  control::kGasList,
    control::kAnalogSpan,     control::kSampleRate, control::kDisplayUpdateRate,
    control::kAnalogZero};

}  // namespace zqv::e2e
