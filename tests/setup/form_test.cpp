/*
 * Checks how the setup form reacts to edits and list picks, using a fake window and no flowmeter.
 * The tests call the form's reactions directly, then compare the enable calls the window recorded,
 * in order, and how often the form took the window's contents. The last test raises the same
 * reactions while the form is being shown, when they must have no effect.
 */
#include <gtest/gtest.h>

#include "setup/Controls.h"
#include "setup/FlowmeterLine.h"
#include "setup/FormMessages.h"
#include "setup/SetupForm.h"
#include "tests/support/FakeSetupWindow.h"

namespace zqv::testing {
namespace {

struct FormInFakeWindow : ::testing::Test {
    FakeSetupWindow window;
    PortLine line;  // never reached by the reactions
    // Declared last because it is built from the window and the line, which must exist before it
    // and outlive it.
    SetupForm form{window, line};
};

TEST_F(FormInFakeWindow, EditsAndUnitsMarkTheFormModifiedAndEnableSendOnly)
{
    form.OnEditChanged();
    EXPECT_TRUE(form.m_modified);
    // Reset so that the units pick has to set the flag by itself.
    form.m_modified = false;
    form.OnUnitsPicked();
    EXPECT_TRUE(form.m_modified);
    const std::vector<std::pair<int, bool>> sendEnabledTwice{{control::kSend, true},
                                                             {control::kSend, true}};
    EXPECT_EQ(window.enableCalls, sendEnabledTwice);
    EXPECT_EQ(window.TakeCount(), 0);
}

struct PickCase {
    const char* name;
    int list;
    std::string item;
    int follower;  // the box whose enabling follows the pick
    bool followerEnabled;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const PickCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ListPick : public FormInFakeWindow, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ListPick, TakesTheFormThenEnablesTheFollowingBoxThenSend)
{
    const PickCase& c = GetParam();
    // The two "Unavailable" cases pick this entry, so it is added before Pick.
    window.AddListItem(control::kGasList, text::kUnavailable);
    window.AddListItem(control::kScrollModeList, text::kUnavailable);
    window.Pick(c.list, c.item);

    if (c.list == control::kGasList)
        form.OnGasPicked();
    else
        form.OnScrollModePicked();

    EXPECT_EQ(window.TakeCount(), 1);
    EXPECT_EQ(c.list == control::kGasList ? form.m_gas : form.m_scrollMode, c.item);
    // The comparison is exact: the following box first, then Send, and no other enable call.
    const std::vector<std::pair<int, bool>> expected{{c.follower, c.followerEnabled},
                                                     {control::kSend, true}};
    EXPECT_EQ(window.enableCalls, expected);
    EXPECT_TRUE(form.m_modified);
}

// Of the gases here only the mixture enables the oxygen box, whereas the scroll rate is disabled
// just for the "Only" modes and stays enabled for "Unavailable".
INSTANTIATE_TEST_SUITE_P(
    Reactions, ListPick,
    ::testing::Values(
        PickCase{"Mixture", control::kGasList, "Air/Oxygen Mixture", control::kO2Percent, true},
        PickCase{"Air", control::kGasList, "Air", control::kO2Percent, false},
        PickCase{"UnavailableGas", control::kGasList, "Unavailable", control::kO2Percent, false},
        PickCase{"TwoParameters", control::kScrollModeList, "Flow - Temperature",
                 control::kScrollRate, true},
        PickCase{"PressureOnly", control::kScrollModeList, "Pressure Only", control::kScrollRate,
                 false},
        PickCase{"FlowOnly", control::kScrollModeList, "Flow Only", control::kScrollRate, false},
        PickCase{"UnavailableMode", control::kScrollModeList, "Unavailable", control::kScrollRate,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormInFakeWindow, ChangesReportedWhileTheFormIsShownAreDropped)
{
    // Stands in for the change notifications that controls raise when the program itself fills
    // them.
    window.whileShowing = [this] {
        form.OnEditChanged();
        form.OnUnitsPicked();
        form.OnGasPicked();
        form.OnScrollModePicked();
    };
    form.m_sampleRate = "250";
    form.m_gas = "Nitrogen";
    form.ShowForm();

    EXPECT_EQ(window.controls.m_sampleRate, "250");
    EXPECT_EQ(window.controls.m_gas, "Nitrogen");
    EXPECT_FALSE(form.m_modified);
    EXPECT_TRUE(window.enableCalls.empty());
    // Taking the window halfway through showing could overwrite members not yet shown with old
    // contents.
    EXPECT_EQ(window.TakeCount(), 0);

    // The user's own edit afterwards still counts.
    form.OnEditChanged();
    EXPECT_TRUE(form.m_modified);
}

}  // namespace
}  // namespace zqv::testing
