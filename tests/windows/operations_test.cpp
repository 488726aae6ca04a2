// Read, Send and Restore defaults on Windows, from the form in a fake window to a simulated
// 597x flowmeter behind a COM port and back.
#include <gtest/gtest.h>

#include "serial/PortAssignment.h"
#include "setup/FlowmeterLine.h"
#include "setup/FormMessages.h"
#include "setup/SetupForm.h"
#include "tests/support/ComSimulator.h"
#include "tests/support/FakeSetupWindow.h"

namespace zqv::testing {
namespace {

class OperationsOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SimulatorComPort() == 0) GTEST_SKIP() << kNoSimulator;
        window.storedPort = SimulatorComPort();
    }

    FakeSetupWindow window;
    PortLine line;
    // Declared last, so the form is built after the window and line it is given and destroyed
    // before them.
    SetupForm form{window, line};
};

TEST_F(OperationsOnSimulator, SendThenReadRoundTripsAndRestoreDefaultsUndoesIt)
{
    form.ReadSettings();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(window.messages.empty()) << window.messages.front().text;
    EXPECT_EQ(window.controls.m_serialNumber, "Serial Number:\r59-315620");
    EXPECT_EQ(window.controls.m_modelNumber, "Model Number:\r5975");
    EXPECT_TRUE(window.enabled[control::kScrollModeList]);
    EXPECT_FALSE(form.m_port.isOpen());

    // Both values differ from the 250 and 500 expected after the restore, so each step shows a
    // visible change.
    window.controls.m_sampleRate = "420";
    window.controls.m_displayUpdateRate = "1234";
    form.OnEditChanged();
    form.SendSettings();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages.front().text, text::kConfirmSend);  // answered Yes
    EXPECT_FALSE(form.m_port.isOpen());

    // Emptied first, so that 420 and 1234 can only come back from the flowmeter and not from what
    // was typed above.
    window.controls.m_sampleRate.clear();
    window.controls.m_displayUpdateRate.clear();
    form.ReadSettings();
    EXPECT_EQ(window.controls.m_sampleRate, "420");
    EXPECT_EQ(window.controls.m_displayUpdateRate, "1234");

    window.messages.clear();
    form.RestoreDefaults();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages.front().text, text::kConfirmDefaults);  // answered Yes
    EXPECT_EQ(window.controls.m_sampleRate, "250");
    EXPECT_EQ(window.controls.m_displayUpdateRate, "500");
    EXPECT_FALSE(form.m_port.isOpen());
    // Checked once at the end, so it covers all four operations: read, send, read and restore.
    EXPECT_EQ(window.cursorDepth, 0);
}

TEST(OperationsOnWindows, AReadThatFindsNoDeviceSaysWhyInThePortsOwnNames)
{
    FakeSetupWindow window;
    window.storedPort = 8;
    PortLine line;
    SetupForm form{window, line};
    const std::string unused = "COM" + std::to_string(UnusedComNumber());
    // Port 8 now stands for a device that does not exist. If the unused number were 42, the detail
    // would begin "COM8 is COM42", without the path prefix.
    SetPortDevice(8, "\\\\.\\" + unused);

    form.ReadSettings();
    // The assignment outlives the form, so it is removed before the first ASSERT, which would
    // leave the test early and pass the setting on to later tests.
    SetPortDevice(8, "");

    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages.front().text, text::kFlowmeterNotFound);
    EXPECT_EQ(window.details.front(),
              "COM8 is " + unused + ", which does not exist. Choose the port with Com Port.");
}

}  // namespace
}  // namespace zqv::testing
