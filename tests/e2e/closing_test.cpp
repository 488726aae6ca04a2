/*
 * Closes the main window by button, close box and Escape, with and without unsent edits, and
 * checks whether it asks first and what its modal loop returns. Each table row becomes one test.
 * DoModal blocks until the dialog ends, so the steps are posted with a zero timer beforehand and
 * run inside that loop. `stayedOpen` carries their outcome to the checks after DoModal.
 */
#include "MainWindowTesting.h"

namespace zqv::e2e {
namespace {

enum class Path { CloseButton, CloseBox, Escape };

struct CloseCase {
    const char* name;
    Path path;
    bool modified;
    QMessageBox::StandardButton answer;  // NoButton: no prompt expected
    int result;                          // -1: the window stays open
};
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kPrompt = "Are you sure you want to close?\n\nThe changes have not been saved.";

class Closing : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, PromptsOnlyForUnsentEditsAndNotOnEscape)
{
    const CloseCase& c = GetParam();
    StorePort(1);
    window = std::make_unique<CZQVsetupDlg>();
    bool stayedOpen = false;
    QTimer::singleShot(0, window.get(), [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (c.modified) {
            Read();
            Type(control::kScrollRate, "7");
            ASSERT_TRUE(window->form().m_modified);
        }
        // Queued ahead of the closing step, because the prompt opens and has to be answered while
        // that step is still running.
        if (c.answer != QMessageBox::NoButton) messages.Answer(c.answer);
        switch (c.path) {
        case Path::CloseButton: Click(control::kClose); break;
        case Path::CloseBox: window->close(); break;
        // The key goes to the widget that has the focus, as a user's key would, so the way from
        // there to the window is tested too.
        case Path::Escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        }
        const std::vector<SeenMessage> seen = messages.TakeSeen();
        if (c.answer == QMessageBox::NoButton) {
            EXPECT_TRUE(seen.empty());
        } else if (seen.size() == 1) {
            const SeenMessage& prompt = seen[0];
            EXPECT_EQ(prompt.text, kPrompt);
            EXPECT_EQ(prompt.icon, QMessageBox::Warning);
            EXPECT_EQ(prompt.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(prompt.title, "");
        } else {
            ADD_FAILURE() << seen.size() << " message boxes";
        }
        stayedOpen = window->isVisible();
        if (stayedOpen) {
            EXPECT_TRUE(window->form().m_modified);
            EXPECT_TRUE(Enabled(control::kSend));
            // A declined close leaves DoModal running; ending it here lets the test go on.
            window->done(-1);
        }
    });
    const int result = window->DoModal();
    EXPECT_EQ(stayedOpen, c.result == -1);
    // When the window stayed open, the result is just the -1 given to done() above and proves
    // nothing.
    if (!stayedOpen) {
        EXPECT_EQ(result, c.result);
    }
}

// Close ends with Accepted, the close box and Escape with Rejected; answering Yes does not change
// which. Escape has no prompt even with edits.
INSTANTIATE_TEST_SUITE_P(
    E2e, Closing,
    ::testing::Values(
        CloseCase{"CloseButtonUnmodified", Path::CloseButton, false, QMessageBox::NoButton,
                  QDialog::Accepted},
        CloseCase{"CloseButtonYes", Path::CloseButton, true, QMessageBox::Yes, QDialog::Accepted},
        CloseCase{"CloseButtonNo", Path::CloseButton, true, QMessageBox::No, -1},
        CloseCase{"CloseBoxUnmodified", Path::CloseBox, false, QMessageBox::NoButton,
                  QDialog::Rejected},
        CloseCase{"CloseBoxYes", Path::CloseBox, true, QMessageBox::Yes, QDialog::Rejected},
        CloseCase{"CloseBoxNo", Path::CloseBox, true, QMessageBox::No, -1},
        CloseCase{"EscapeUnmodified", Path::Escape, false, QMessageBox::NoButton,
                  QDialog::Rejected},
        CloseCase{"EscapeModified", Path::Escape, true, QMessageBox::NoButton, QDialog::Rejected}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zqv::e2e
