// The History dialog on its own, offscreen: the order of the records, the details of the one
// selected, the keyboard, the tooltips and captions that fit, and what Load into form hands on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/HistoryDialog.h"

namespace zqv {
namespace {

// Feeds hand-made change records to the History dialog and checks its list, its details and what
// it passes to the loader. Change builds a record that always sends sample_rate 100; tests vary
// the serial number, the time, the settings before and the result, which decide the order, whether
// loading is possible and what counts as changed. The fixture's loader notes each record it is
// given and answers with the current refusal, so a test can switch between refusal and success
// while the dialog is open.
HistoryRecord Change(const char* serial, const char* time, std::optional<Settings> before,
                     const char* result = "acknowledged")
{
    HistoryRecord record;
    record.time = time;
    record.port = "COM1";
    record.serialNumber = serial;
    record.modelNumber = "5975";
    record.operation = "send";
    record.before = std::move(before);
    record.sent = {{"sample_rate", "100"}};
    record.fields = {{"sample_rate", result}};
    record.saved = "saved";
    record.outcome = "saved";
    return record;
}

class HistoryDialogTest : public ::testing::Test {
protected:
    // Oldest first, with the serial numbers mixed, so the dialog has to reorder them. With B as
    // the flowmeter last read, the rows become 02:00, 03:00, 01:00. The 01:00 record was refused,
    // the 02:00 one has no settings before, and the 03:00 one sent the value already there.
    std::vector<HistoryRecord> records{
        Change("A", "2026-12-16T01:00:00Z", Settings{{"sample_rate", "250"}}, "refused: ERR05"),
        Change("B", "2026-12-16T02:00:00Z", std::nullopt),
        Change("A", "2026-12-16T03:00:00Z", Settings{{"sample_rate", "100"}}),
    };
    std::vector<SettingsRecord> loaded;
    std::string refusal;
    // Reads refusal at the time of the call, not when the dialog is built. A refused record is
    // noted in loaded as well.
    HistoryDialog::Loader loader = [this](const SettingsRecord& record) {
        loaded.push_back(record);
        return refusal.empty() ? FormLoad{} : FormLoad{FormLoad::End::Refused, refusal};
    };
};

TEST_F(HistoryDialogTest, TheFlowmeterLastReadFirstNewestFirstWithTheSelectedChanges)
{
    HistoryDialog dialog(records, {}, "B", loader);
    ASSERT_EQ(dialog.list()->count(), 3);
    EXPECT_TRUE(dialog.list()->item(0)->text().contains("  B  "));
    EXPECT_TRUE(dialog.list()->item(1)->text().startsWith("2026-12-16T03:00:00Z"));
    EXPECT_TRUE(dialog.list()->item(2)->text().startsWith("2026-12-16T01:00:00Z"));

    // Without its settings before, a change cannot be loaded.
    EXPECT_EQ(dialog.list()->currentRow(), 0);
    EXPECT_FALSE(dialog.loadButton()->isEnabled());
    EXPECT_TRUE(dialog.details()->toPlainText().contains("Settings before: unknown"));
    EXPECT_TRUE(dialog.details()->toPlainText().contains("sample_rate ? -> 100"));

    // Moves to the 03:00 record: 100 before and 100 sent, so it can be loaded although nothing
    // changed.
    QTest::keyClick(dialog.list(), Qt::Key_Down);
    EXPECT_TRUE(dialog.loadButton()->isEnabled());
    EXPECT_TRUE(dialog.details()->toPlainText().contains("Changed: nothing"));
    // A refused field is no change, whatever was sent.
    QTest::keyClick(dialog.list(), Qt::Key_Down);
    EXPECT_TRUE(dialog.details()->toPlainText().contains("Changed: nothing"));
    EXPECT_FALSE(dialog.details()->toPlainText().contains("sample_rate 250 -> 100"));
    EXPECT_TRUE(dialog.details()->toPlainText().contains("sample_rate: refused: ERR05"));
}

TEST_F(HistoryDialogTest, LoadHandsOnTheSettingsBeforeAndClosesOrSaysWhyNot)
{
    HistoryDialog dialog(records, {}, "", loader);
    dialog.show();
    refusal = "scroll_mode: this flowmeter has no display scroll modes";
    QString shown;
    // Must be queued before the click: the message box blocks inside it, and the timer fires in
    // the box's own event loop to read and close it. If no box appears, shown stays empty and the
    // comparison below fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(dialog.loadButton(), Qt::LeftButton);
    EXPECT_EQ(shown, "The settings were not loaded.\n" + QString::fromStdString(refusal));
    EXPECT_TRUE(dialog.isVisible());

    refusal.clear();
    // Return in the list loads the selected record just as the button does; with no refusal the
    // dialog accepts and closes.
    QTest::keyClick(dialog.list(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One entry from the refused click and one from Return, so index 1 is the load that succeeded.
    ASSERT_EQ(loaded.size(), 2u);
    // The newest record is selected when no flowmeter is named: 100 is what the 03:00 record had
    // before, while the 01:00 record would give 250.
    EXPECT_EQ(loaded[1].settings, (Settings{{"sample_rate", "100"}}));
    EXPECT_EQ(loaded[1].Identity("serial_number"), "A");
    EXPECT_EQ(loaded[1].Identity("model_number"), "5975");
}

TEST_F(HistoryDialogTest, CaptionsFitAndEveryControlExplainsItself)
{
    HistoryDialog dialog(records, {"history.jsonl:4: not a history record; skipped"}, "", loader);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
    EXPECT_FALSE(dialog.list()->toolTip().isEmpty());
    EXPECT_FALSE(dialog.details()->toolTip().isEmpty());
    bool warned = false;
    // The warning may stand in any label, but it must be visible; hidden text would not tell the
    // user that a line was skipped.
    for (auto* label : dialog.findChildren<QLabel*>())
        warned = warned || (label->isVisible() && label->text().contains("skipped"));
    EXPECT_TRUE(warned);
    // Escape closes it, as every dialog.
    QTest::keyClick(dialog.list(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(HistoryDialogEmpty, SaysSoAndLoadsNothing)
{
    HistoryDialog dialog({}, {}, "", [](const SettingsRecord&) {
        ADD_FAILURE() << "nothing to load";
        return FormLoad{};
    });
    // The single row is a message, not a record, so the load button has to stay disabled even
    // though the list is not empty.
    ASSERT_EQ(dialog.list()->count(), 1);
    EXPECT_EQ(dialog.list()->item(0)->text(), "No change has been recorded.");
    EXPECT_FALSE(dialog.loadButton()->isEnabled());
}

}  // namespace
}  // namespace zqv
