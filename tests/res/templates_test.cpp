/*
 * Checks the dialog templates that FindDialogTemplate returns for a dialog number. One
 * parameterized suite runs twice over a table of expected values, first for the figures of the
 * dialog itself and then for the layout rules its controls must keep. Separate tests cover numbers
 * without a template and the list items of the main dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "res/DialogTemplate.h"

namespace zqv::res {
namespace {

struct Expected {
    int id;
    std::string_view caption;
    int width, height;
    std::size_t controls;
};

class DialogTemplateTest : public ::testing::TestWithParam<Expected> {};

TEST_P(DialogTemplateTest, HasItsCaptionSizeAndControls)
{
    const Expected& expected = GetParam();
    const DialogTemplate* dialog = FindDialogTemplate(expected.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, expected.caption);
    EXPECT_EQ(dialog->width, expected.width);
    EXPECT_EQ(dialog->height, expected.height);
    EXPECT_EQ(dialog->controls.size(), expected.controls);
}

TEST_P(DialogTemplateTest, ControlsAreDistinctAndInsideTheDialog)
{
    // The result is used without a null check, so a number added to the value table needs a
    // template.
    const DialogTemplate& dialog = *FindDialogTemplate(GetParam().id);
    std::set<int> ids;
    int defaultButtons = 0;
    for (const ControlTemplate& control : dialog.controls) {
        SCOPED_TRACE(control.id);
        // kNoControl may occur many times in a dialog. Other ids must be unique, and insert
        // reports a repeated one by returning false in second.
        if (control.id != kNoControl) {
            EXPECT_TRUE(ids.insert(control.id).second);
        }
        if (control.kind == ControlKind::DefaultPushButton) ++defaultButtons;
        EXPECT_GE(control.x, 0);
        EXPECT_GE(control.y, 0);
        // Touching the edge is allowed: in a dialog 217 wide, a control at 160 with width 57 ends
        // at 217 and passes.
        EXPECT_LE(control.x + control.width, dialog.width);
        // A drop-down list's height is that of its dropped list, which may pass the edge.
        if (control.kind != ControlKind::DropDownList) {
            EXPECT_LE(control.y + control.height, dialog.height);
        }
    }
    EXPECT_EQ(defaultButtons, 1);
}

// The last argument names each run after its dialog number, so no number may appear twice in the
// table: test names within a suite must differ.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTemplateTest,
                         ::testing::Values(Expected{kAboutDialog, "ZQVsetup - About ", 217, 55, 4},
                                           Expected{kMainDialog, "ZQVsetup", 365, 186, 28},
                                           Expected{kSettingsDialog, "ZQVsetup - settings", 258,
                                                    102, 12},
                                           Expected{kHelpDialog, "ZQVsetup - Help", 332, 161, 5}),
                         [](const auto& info) { return std::to_string(info.param.id); });

TEST(DialogTemplates, UnknownNumberHasNoTemplate)
{
    EXPECT_EQ(FindDialogTemplate(101), nullptr);
    EXPECT_EQ(FindDialogTemplate(0), nullptr);
}

TEST(DialogTemplates, MainWindowListsStartWithTheirItemsInOrder)
{
    const DialogTemplate& main = *FindDialogTemplate(kMainDialog);
    auto itemsOf = [&](int id) {
        const auto it = std::ranges::find(main.controls, id, &ControlTemplate::id);
        // An unknown id gives an empty span, so the size assertions below stop the test before an
        // item is indexed.
        return it == main.controls.end() ? std::span<const std::string_view>{} : it->items;
    };
    ASSERT_EQ(itemsOf(1006).size(), 6u);
    EXPECT_EQ(itemsOf(1006)[3], "Air/Oxygen Mixture");
    ASSERT_EQ(itemsOf(1018).size(), 4u);
    EXPECT_EQ(itemsOf(1018)[2], "Standard cm3/min");
    ASSERT_EQ(itemsOf(1014).size(), 13u);
    EXPECT_EQ(itemsOf(1014)[0], "Flow Only");
    EXPECT_EQ(itemsOf(1014)[12], "Temperature - Pressure - Pressure");
}

}  // namespace
}  // namespace zqv::res
