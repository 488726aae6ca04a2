/*
 * Checks the help window against a full copy of its topics and descriptions. Most tests open the
 * window modally, select a row by call or by key, and compare the topic and description that the
 * window reports with the text in its box. The two can differ in line ends: the reported
 * description keeps "\r\n", while the box shows a single break. A test's action must end the
 * window itself, or the modal helper records a failure.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <string_view>
#include <vector>

#include "DialogTesting.h"
#include "ui/HelpBox.h"

namespace zqv {
namespace {

// The views point at string literals, which last for the whole run, so nothing is copied or freed.
struct ExpectedTopic {
    std::string_view name;
    std::string_view description;
};

// The list's topics in order, each with its description byte for byte.
const std::vector<ExpectedTopic> kExpectedTopics{
    {"Gas",
     "Select the gas you are going to measure.  This will tell the flowmeter what "
     "calibration curve to use."},
    {"%O2",
     "(Model 58xx flowmeters only).  Input the percent of oxygen in an air/oxygen "
     "mixture if air/oxygen mixture is selected under 'Gas'.  This value will tell "
     "the flowmeter the calibration curve to use.  Range 21 to 99."},
    {"Sample Rate",
     "Enter the number of milliseconds over which the analog output should be "
     "averaged.  For example if 200 is entered, then the analog output will be "
     "updated every 200 milliseconds and represents an average of 200 samples.  Range "
     "from 1 to 1000."},
    {"Flow Units",
     "Select the desired flow rate units to be displayed.\r\n\r\nStandard L/min "
     "-\tFlow is output in liters per minute at standard conditions of 21.1 C and "
     "101.3 kPa (1 atmosphere).\r\n\r\nVolumetric L/min -\tFlow output is converted "
     "to liters per minute at actual temperature and pressure.\r\n\r\nStandard "
     "cm3/min -\tFlow is output in cubic centimeters per minute at standard "
     "conditions of 21.1 C and 101.3 kPa (1 atmosphere). Model 59xx "
     "only.\r\n\r\nVolumetric cm3/min -\tFlow output is converted to cubic "
     "centimeters per minute at actual temperature and pressure.  Model 59xx only."},
    {"Analog Span",
     "Enter the flow rate in L/min that represents full-scale analog output.  "
     "Example: you want 0 to 50 L/min to represent 0 to 5 Volts with the model 5826.  "
     "The full-scale voltage output of the 5826 is 10V.  Then the Analog Span should "
     "be (50 L/min / 5 Volts) * 10V = 100 L/min.  100 should then be entered into the "
     "box.  Range is from 1 to the full scale rating for the flowmeter in L/min."},
    {"Analog Zero",
     "Enter the voltage in millivolts that should represent zero flow.  Note that the "
     "analog output cannot go negative. This is useful when you are measuring the "
     "analog output with a device that cannot read to zero.  Range -100 to 100."},
    {"Display Update Rate",
     "Number of milliseconds per update of the display.  This does not affect the "
     "analog output.  Range 50 to 5000."},
    {"Display Scroll Mode",
     "(Model 59xx flowmeters only).  Select the parameters (flow, temperature, "
     "pressure) you want to scroll on the display."},
    {"Scroll Rate",
     "Enter the number of times you want the parameter value updated before scrolling "
     "to the next parameter.  This value is multiplied by the 'Display Update Rate' "
     "to determine the time each parameter is displyed before scrolling to the next "
     "parameter.  For example, if 'Display Update Rate' is set to 500 milliseconds, "
     "'Display Scroll Mode' is set to Flow-Temperature-Pressure, and 'Scroll Rate' is "
     "4, then each parameter (flow, temperature, and pressure) will be displyed for 2 "
     "seconds (0.5 seconds * 4) before switching to the next parameter.  Note that if "
     "only one parameter is selected in 'Display Scroll Mode', then the 'Scroll Rate' "
     "value has no meaning.  Range 1 to 9."},
    {"Serial Number", "Serial Number read from the flowmeter."},
    {"Model Number", "Model Number read from the flowmeter."},
    {"Calibration Date", "Date of last calibration read from the flowmeter."},
    {"Close",
     "Press to end ZQVsetup program.  Program will prompt you if edits have been made "
     "to the setup that have not been sent to the flowmeter."},
    {"Default", "Resets the flowmeter's settings to the factory defaults."},
    {"Read",
     "Press to read the current settings from the flowmeter.  Values cannot be "
     "entered into the program until the flowmeter has been read."},
    {"Send", "Sends and saves the edited settings to the flowmeter."},
    {"Com Port", "Select the RS232 serial communications port to be used on the computer."},
    {"About", "Displays the revision level of ZQVsetup."},
};

// The window is built with the fixture, anew for each test, and SetUp then looks up its two
// controls. The pointers belong to the window and must not be deleted here.
class HelpBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list_ = help_.GetDlgItemAs<QListWidget>(HelpBox::kTopicList);
        box_ = help_.GetDlgItemAs<QPlainTextEdit>(HelpBox::kDescriptionBox);
        // A missing control stops the test here, before a body can use the null pointer.
        ASSERT_NE(list_, nullptr);
        ASSERT_NE(box_, nullptr);
    }

    HelpBox help_;
    QListWidget* list_ = nullptr;
    QPlainTextEdit* box_ = nullptr;
};

TEST_F(HelpBoxTest, OpensWithAllTopicsInOrderAndNothingSelected)
{
    EXPECT_EQ(help_.windowTitle(), "ZQVsetup - Help");
    testing::RunModal(help_, [&] {
        // The count has to match before the loop, which uses the row as an index into the expected
        // topics. A failed ASSERT leaves just this lambda; the modal helper then finds the window
        // open and closes it.
        ASSERT_EQ(list_->count(), static_cast<int>(kExpectedTopics.size()));
        for (int row = 0; row < list_->count(); ++row) {
            EXPECT_EQ(list_->item(row)->text().toStdString(), kExpectedTopics[row].name);
        }
        // Selection is checked as well as the box, since a list can have a current row without a
        // selected one.
        EXPECT_TRUE(list_->selectedItems().isEmpty());
        EXPECT_TRUE(box_->toPlainText().isEmpty());
        EXPECT_TRUE(box_->isReadOnly());
        // The focus starts on the button and not in the list, so opening the window does not pick
        // a topic.
        EXPECT_EQ(QApplication::focusWidget(), help_.GetDlgItem(1));  // Close
        help_.reject();
    });
}

TEST_F(HelpBoxTest, SelectingATopicShowsItsDescription)
{
    testing::RunModal(help_, [&] {
        for (int row = 0; row < static_cast<int>(kExpectedTopics.size()); ++row) {
            const ExpectedTopic& topic = kExpectedTopics[row];
            // A failure in the loop then names its topic, not just a line that all the rows share.
            SCOPED_TRACE(std::string(topic.name));
            // Changing the current row by call must update the window just as a click or key does.
            list_->setCurrentRow(row);
            EXPECT_EQ(help_.Topic(), topic.name);
            // The description must match byte for byte, "\r\n" included.
            EXPECT_EQ(help_.Description(), topic.description);
            // Each "\r\n" shows as one line break.
            const QString shown = QString::fromLatin1(
                topic.description.data(), static_cast<qsizetype>(topic.description.size()));
            // Removing '\r' turns each "\r\n" into the '\n' that the box gives back. The copy is
            // needed because remove() changes its string and the original is const.
            EXPECT_EQ(box_->toPlainText(), QString(shown).remove(u'\r'));
        }
        help_.reject();
    });
}

// The text has four double line breaks. Each ends a paragraph and adds an empty line, so five
// paragraphs give 5 + 4 = 9 lines, numbered 0 to 8, with the empty ones at the odd numbers.
TEST_F(HelpBoxTest, FlowUnitsShowsFiveParagraphsWithTabs)
{
    testing::RunModal(help_, [&] {
        list_->setCurrentItem(list_->findItems("Flow Units", Qt::MatchExactly).front());
        const QStringList lines = box_->toPlainText().split(u'\n');
        ASSERT_EQ(lines.size(), 9);  // five paragraphs, four empty lines between them
        for (int line : {1, 3, 5, 7}) EXPECT_TRUE(lines[line].isEmpty());
        for (int line : {2, 4, 6, 8}) EXPECT_TRUE(lines[line].contains(" -\t")) << line;
        // A plain text document keeps one block per line, so the same 9 shows that the breaks are
        // real line ends and not just wrapping.
        EXPECT_EQ(box_->document()->blockCount(), 9);
        help_.reject();
    });
}

// The keys go from row 8 to 9, 10 and 11, then back up to 10. The description is read after each
// key without waiting, so the update must happen while the key is handled.
TEST_F(HelpBoxTest, ArrowKeysUpdateTheDescriptionAtEachStep)
{
    testing::RunModal(help_, [&] {
        // Keys move the current row only in the list, and the focus starts on the Close button.
        list_->setFocus();
        list_->setCurrentRow(8);  // "Scroll Rate"
        QTest::keyClick(list_, Qt::Key_Down);
        EXPECT_EQ(help_.Topic(), "Serial Number");
        EXPECT_EQ(help_.Description(), "Serial Number read from the flowmeter.");
        QTest::keyClick(list_, Qt::Key_Down);
        EXPECT_EQ(help_.Description(), "Model Number read from the flowmeter.");
        QTest::keyClick(list_, Qt::Key_Down);
        EXPECT_EQ(box_->toPlainText(), "Date of last calibration read from the flowmeter.");
        QTest::keyClick(list_, Qt::Key_Up);
        EXPECT_EQ(box_->toPlainText(), "Model Number read from the flowmeter.");
        EXPECT_EQ(list_->currentRow(), 10);
        help_.reject();
    });
}

TEST_F(HelpBoxTest, DescriptionCannotBeEdited)
{
    testing::RunModal(help_, [&] {
        // A topic is chosen first so that the box holds text; in an empty box the Delete key would
        // have nothing to remove.
        list_->setCurrentRow(0);
        const QString before = box_->toPlainText();
        // The box can take the focus and the keys, yet typing and deleting must both leave its
        // text as it was.
        box_->setFocus();
        QTest::keyClicks(box_, "xyz");
        QTest::keyClick(box_, Qt::Key_Delete);
        EXPECT_EQ(box_->toPlainText(), before);
        help_.reject();
    });
}

TEST(HelpBox, CloseAcceptsEscapeAndCloseBoxCancel)
{
    // Each entry pairs the expected result with the action that should cause it, so a further way
    // of closing needs just one more line.
    const std::vector<std::pair<int, std::function<void(HelpBox&)>>> ways{
        {QDialog::Accepted, [](HelpBox& h) { QTest::mouseClick(h.GetDlgItem(1), Qt::LeftButton); }},
        {QDialog::Rejected, [](HelpBox& h) { QTest::keyClick(&h, Qt::Key_Escape); }},
        {QDialog::Rejected, [](HelpBox& h) { h.close(); }},
    };
    for (const auto& [expected, end] : ways) {
        // A new window for each way, so that an earlier result or selection cannot affect the
        // next.
        HelpBox help;
        EXPECT_EQ(testing::RunModal(help, [&] { end(help); }), expected);
    }
}

// A topic chosen in one window must not show in the next one. The first is closed by its button
// with "Flow Units" selected, and the second must open with no selection and an empty box.
TEST(HelpBox, EachOpeningStartsFresh)
{
    {
        HelpBox first;
        testing::RunModal(first, [&] {
            first.GetDlgItemAs<QListWidget>(HelpBox::kTopicList)->setCurrentRow(3);
            QTest::mouseClick(first.GetDlgItem(1), Qt::LeftButton);
        });
        // Topic and description are read after the window has ended, so they must outlive the
        // modal run.
        EXPECT_EQ(first.Topic(), "Flow Units");
        EXPECT_EQ(first.Description(), kExpectedTopics[3].description);  // "\r\n" kept on Close
    }
    HelpBox second;
    testing::RunModal(second, [&] {
        EXPECT_TRUE(
            second.GetDlgItemAs<QListWidget>(HelpBox::kTopicList)->selectedItems().isEmpty());
        EXPECT_TRUE(
            second.GetDlgItemAs<QPlainTextEdit>(HelpBox::kDescriptionBox)->toPlainText().isEmpty());
        second.reject();
    });
    // With no topic ever chosen, the description stays empty after closing too, and is not filled
    // with a default.
    EXPECT_TRUE(second.Description().empty());
}

}  // namespace
}  // namespace zqv
