/*
 * Checks how dialog templates become Qt widgets. The first tests take the arithmetic from dialog
 * units to pixels by itself; the fixture then builds the main dialog anew for each test and looks
 * at places, control kinds, tab order and typing. The last group builds other templates for label
 * room, an unknown number and radio buttons. Controls are reached by their template number
 * throughout.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "res/DialogTemplate.h"
#include "ui/builder/DialogBuilder.h"
#include "ui/builder/DialogUnits.h"

namespace zqv {
namespace {

// Across, a dialog unit is a quarter of the base width, and down, an eighth of the base height:
// 295 * 6 / 4 = 442.5, which rounds up to 443, and 30 * 13 / 8 = 48.75, which gives 49.
TEST(DialogUnits, ConvertWithRoundingFromTheBaseUnits)
{
    const DialogBaseUnits base{6, 13};
    EXPECT_EQ(DialogUnitsToPixelsX(295, base), 443);  // 442.5
    EXPECT_EQ(DialogUnitsToPixelsX(4, base), 6);
    EXPECT_EQ(DialogUnitsToPixelsY(30, base), 49);  // 48.75
    EXPECT_EQ(DialogUnitsToPixelsY(8, base), 13);

    // Edges are converted, so two rectangles that touch in dialog units touch in pixels.
    const QRect upper = DialogRectToPixels(QRect(10, 7, 45, 15), base);
    // The shared edge at 7 + 15 = 22 units falls at 35.75, so both rectangles meet at pixel 36.
    // Rounding top and height apart would give 11 + 24 = 35 and leave a gap. QRect's bottom is the
    // last row inside, hence the + 1 below.
    const QRect lower = DialogRectToPixels(QRect(10, 22, 45, 15), base);
    EXPECT_EQ(upper.bottom() + 1, lower.top());

    // Grown units keep their fraction of a pixel until the final rounding.
    const DialogBaseUnits grown = ScaleBaseUnits(base, 1.1);  // 6.6 x 14.3
    // Rounding the grown width 6.6 to 7 first would give 639 here instead of 602.
    EXPECT_EQ(DialogUnitsToPixelsX(365, grown), 602);         // 602.25
    EXPECT_EQ(DialogUnitsToPixelsY(186, grown), 332);         // 332.4750
}

// Doubling the pixel size should about double both base units. The tolerance of 2 leaves room for
// font metrics that do not scale exactly.
TEST(DialogUnits, FollowTheFont)
{
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogBaseUnits smallUnits = MeasureDialogBaseUnits(small);
    const DialogBaseUnits largeUnits = MeasureDialogBaseUnits(large);
    EXPECT_GT(smallUnits.x, 0);
    EXPECT_NEAR(largeUnits.x, 2 * smallUnits.x, 2);
    EXPECT_NEAR(largeUnits.y, 2 * smallUnits.y, 2);
}

class MainTemplateTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests below can count on a
    // built dialog.
    void SetUp() override { ASSERT_TRUE(BuildDialog(dialog_, res::kMainDialog)); }
    QDialog dialog_;
};

// The dialog's units may be larger than the font's own, but both must be grown by one factor, or
// the layout would be stretched in one direction.
TEST_F(MainTemplateTest, BaseUnitsAreTheFontsGrownAlikeAcrossAndDown)
{
    const DialogBaseUnits measured = MeasureDialogBaseUnits(dialog_.font());
    const DialogBaseUnits base = DialogBaseUnitsOf(dialog_);
    EXPECT_GE(base.x, measured.x);
    EXPECT_GE(base.y, measured.y);
    EXPECT_DOUBLE_EQ(base.x / measured.x, base.y / measured.y);
}

TEST_F(MainTemplateTest, PlacesAndSizesFromDialogUnits)
{
    const DialogBaseUnits base = DialogBaseUnitsOf(dialog_);
    EXPECT_EQ(dialog_.windowTitle(), "ZQVsetup");
    EXPECT_EQ(dialog_.size(),
              QSize(DialogUnitsToPixelsX(365, base), DialogUnitsToPixelsY(186, base)));
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    EXPECT_EQ(dialog_.minimumSize(), dialog_.maximumSize());

    QWidget* read = FindControl(dialog_, 1012);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->geometry(), DialogRectToPixels(QRect(295, 50, 50, 15), base));

    // A list's template height is the dropped list's; the closed box is one line high.
    QWidget* scrollModes = FindControl(dialog_, 1014);
    ASSERT_NE(scrollModes, nullptr);
    EXPECT_EQ(scrollModes->pos(),
              QPoint(DialogUnitsToPixelsX(100, base), DialogUnitsToPixelsY(160, base)));
    EXPECT_LT(scrollModes->height(), DialogUnitsToPixelsY(30, base));
}

TEST_F(MainTemplateTest, MakesEachKindOfControlFoundByNumber)
{
    EXPECT_NE(FindControlAs<QComboBox>(dialog_, 1006), nullptr);
    EXPECT_NE(FindControlAs<QLineEdit>(dialog_, 1000), nullptr);
    EXPECT_NE(FindControlAs<QLabel>(dialog_, 1008), nullptr);
    // Numbers that belong to no findable control must give null, and so must the marker for
    // controls without a number.
    EXPECT_EQ(FindControl(dialog_, 1001), nullptr);
    EXPECT_EQ(FindControl(dialog_, res::kNoControl), nullptr);
    EXPECT_EQ(dialog_.findChildren<QLabel*>().size(), 12);

    auto* send = FindControlAs<QPushButton>(dialog_, 1019);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isDefault());
    EXPECT_FALSE(FindControlAs<QPushButton>(dialog_, 1012)->isDefault());
    EXPECT_EQ(ControlIdOf(send), 1019);
    EXPECT_EQ(send->objectName(), "control1019");

    auto* units = FindControlAs<QComboBox>(dialog_, 1018);
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(units->isEditable());
    EXPECT_EQ(units->count(), 4);
    EXPECT_EQ(units->itemText(3), "Volumetric cm3/min");
    EXPECT_EQ(units->currentIndex(), -1);  // nothing chosen until a read
}

// Follows Qt's focus chain once round from control 1011 and compares the numbers met with the
// template's order. Labels are absent from the list because they take no focus by Tab.
TEST_F(MainTemplateTest, TabOrderIsTemplateOrderOverButtonsAndInputs)
{
    const std::vector<int> expected{1011, 1012, 1019, 1013, 1024, 1015, 1006, 1000,
                                    1018, 1004, 1005, 1002, 1014, 1007, 1016, 1029};
    std::vector<int> order;
    QWidget* const first = FindControl(dialog_, 1011);
    QWidget* widget = first;
    // The chain is a ring, so the walk ends on returning to the first control; the guard ends it
    // if that never happens.
    for (int guard = 0; guard < 500; ++guard) {
        // The chain also runs through widgets nested inside controls, so just the dialog's direct
        // children count.
        if (widget->parentWidget() == &dialog_ && (widget->focusPolicy() & Qt::TabFocus)) {
            order.push_back(ControlIdOf(widget));
        }
        widget = widget->nextInFocusChain();
        if (widget == first) break;
    }
    EXPECT_EQ(order, expected);
}

TEST_F(MainTemplateTest, NumberEditsTakeOnlyDigitsFromTheKeyboard)
{
    auto* edit = FindControlAs<QLineEdit>(dialog_, 1005);
    ASSERT_NE(edit, nullptr);
    // The letter, the minus sign, the space and the point are dropped, which leaves 1, 2 and 3.
    QTest::keyClicks(edit, "1a-2 .3");
    EXPECT_EQ(edit->text(), "123");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "12");

    // What the program sets is shown as it is.
    edit->setText("Out of range.");
    EXPECT_EQ(edit->text(), "Out of range.");
    edit->setText("-100");
    EXPECT_EQ(edit->text(), "-100");
}

TEST(DialogBuilder, LabelsHoldTheirWholeText)
{
    for (int id : {res::kAboutDialog, res::kMainDialog, res::kSettingsDialog, res::kHelpDialog}) {
        QDialog dialog;
        ASSERT_TRUE(BuildDialog(dialog, id));
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            // The height needed is asked for at the label's actual width, so text that wraps onto
            // more lines than the template left room for fails here.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << id << " " << label->text().toStdString();
            EXPECT_LE(label->geometry().bottom(), dialog.height());
        }
    }
}

// Besides the false result, the dialog must be left without a single child, not half built.
TEST(DialogBuilder, UnknownTemplateBuildsNothing)
{
    QDialog dialog;
    EXPECT_FALSE(BuildDialog(dialog, 101));
    EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
}

TEST(DialogBuilder, RadioButtonsCanBeCheckedAndAllCleared)
{
    QDialog dialog;
    ASSERT_TRUE(BuildDialog(dialog, res::kSettingsDialog));

    CheckRadioButton(dialog, 1020, 1027, 1022);
    EXPECT_EQ(GetCheckedRadioButton(dialog, 1020, 1027), 1022);
    CheckRadioButton(dialog, 1020, 1027, 1026);
    EXPECT_EQ(GetCheckedRadioButton(dialog, 1020, 1027), 1026);
    EXPECT_FALSE(FindControlAs<QAbstractButton>(dialog, 1022)->isChecked());

    // Zero lies outside the range and stands for no button. An exclusive group in Qt does not let
    // its checked button simply be unchecked, so clearing has to get past that rule and leave it
    // working afterwards.
    CheckRadioButton(dialog, 1020, 1027, 0);
    EXPECT_EQ(GetCheckedRadioButton(dialog, 1020, 1027), 0);

    // The group still holds: a click checks one and clears the rest.
    dialog.show();
    QTest::mouseClick(FindControl(dialog, 1020), Qt::LeftButton);
    QTest::mouseClick(FindControl(dialog, 1027), Qt::LeftButton);
    EXPECT_EQ(GetCheckedRadioButton(dialog, 1020, 1027), 1027);
    EXPECT_FALSE(FindControlAs<QAbstractButton>(dialog, 1020)->isChecked());
}

}  // namespace
}  // namespace zqv
