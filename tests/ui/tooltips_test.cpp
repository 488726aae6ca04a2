/*
 * Tests tooltips at two levels: the lookup from a control number to its text, which needs no
 * window, and the tip a real dialog brings up. For the second level the fixture builds a dialog
 * for each test, applies the tooltips and shows it before the body runs. A help event then goes
 * straight to one widget, and the outcome is read back from QToolTip, whose single tip the whole
 * application shares.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "res/DialogTemplate.h"
#include "ui/builder/DialogBuilder.h"
#include "ui/Tooltips.h"

namespace zqv {
namespace {

TEST(Tooltips, TextOfEachControlThatHasOne)
{
    const std::vector<std::pair<int, QString>> expected{
        {1000, "Milliseconds per update of analog and digital output"},
        {1002, "Milliseconds per display update"},
        {1004, "Flowrate that produces a full scale analog output signal"},
        {1005, "Analog output signal in mV at zero flow"},
        {1006, "Calibrated Gas"},
        {1007, "Percent of Oxygen in Air for gas mixtures"},
        {1011, "Set flowmeter to factory default values"},
        {1012, "Read current parameter values from flowmeter"},
        {1013, "Select the com port"},
        {1014, "5900 Display scroll settings"},
        {1016, "Number of display updates per parameter in 5900 scroll mode (1 to 9)"},
        {1018, "Displayed flow units"},
        {1019, "Send the currently displayed values to the flowmeter"},
    };
    for (const auto& [control, text] : expected)
        EXPECT_EQ(TooltipTextFor(control), text) << control;
    EXPECT_EQ(TooltipTextFor(1016).size(), 68);  // the longest, whole
}

TEST(Tooltips, NoneForCloseAboutHelpLabelsAndUnknownNumbers)
{
    for (int control : {1015, 1024, 1029, 1008, 1009, 1010, res::kNoControl, 0, 1, 1017, 1020}) {
        EXPECT_TRUE(TooltipTextFor(control).isEmpty()) << control;
    }
}

class MainWindowTooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildDialog(dialog_, res::kMainDialog));
        ApplyTooltips(dialog_);
        dialog_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
        // A tip hides with a short delay, so one left by the test before could still be visible
        // here and spoil a check that none is shown.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }

    // What a pointer resting on the control brings up.
    static void RestPointerOn(QWidget* widget)
    {
        const QPoint inside(widget->width() / 2, widget->height() / 2);
        QHelpEvent event(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
        // sendEvent runs the handler before it returns, with no hover delay, so the caller can
        // check the tip on its next line.
        QApplication::sendEvent(widget, &event);
    }

    QDialog dialog_;
};

TEST_F(MainWindowTooltipTest, ShowsOnADisabledControl)
{
    QWidget* gas = FindControl(dialog_, 1006);
    ASSERT_NE(gas, nullptr);
    gas->setEnabled(false);
    RestPointerOn(gas);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Calibrated Gas");
}

TEST_F(MainWindowTooltipTest, NoneOnCloseAboutHelpOrALabel)
{
    for (int control : {1015, 1024, 1029, 1008}) {
        QWidget* widget = FindControl(dialog_, control);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->toolTip().isEmpty()) << control;
        // Qt passes a help event that a widget ignores on to its parents, so a tip on an enclosing
        // widget would show up here too.
        RestPointerOn(widget);
        EXPECT_FALSE(QToolTip::isVisible()) << control;
    }
}

}  // namespace
}  // namespace zqv
