/*
 * Checks the main window as the user first meets it: locked inputs, empty lists, the port dialog
 * when no usable port is stored, and a silent line. DoModal does not return until the window
 * closes, so the checks are queued beforehand and run inside its event loop, ending with the
 * Escape that closes the window. A separate test covers the names given to screen readers.
 */
#include <QWindow>

#include "MainWindowTesting.h"
#include "ui/CSettings.h"

namespace zqv::e2e {
namespace {

struct StartCase {
    const char* name;
    int storedPort;  // 0: nothing stored
    // Stored ports 1 and 8 are accepted; 9 and -1019 bring up the dialog just as an empty profile
    // does.
    bool asksForPort;
};
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class Start : public MainWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Start, LocksTheInputsUntilAReadAndAsksForAPortOnlyWithoutOne)
{
    const StartCase& c = GetParam();
    // Zero leaves the profile untouched, which tests a missing entry rather than a stored 0.
    if (c.storedPort != 0) StorePort(c.storedPort);
    // Built without being shown, because DoModal below shows it and must first have the chance to
    // ask for a port.
    window = std::make_unique<CZQVsetupDlg>();

    const auto checkStartState = [&] {
        // A port dialog still open here was not expected: end it so the test goes on.
        if (auto* settings = qobject_cast<CSettings*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the port dialog showed with a port stored";
            settings->reject();
            return;
        }
        // The focus check further down depends on this: Qt reports no focus widget while the
        // application has no active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        for (int id : kLockedAtStart) EXPECT_FALSE(Enabled(id)) << "control " << id;
        for (int id : {control::kDefault, control::kRead, control::kComPort, control::kAbout,
                       control::kHelp, control::kClose})
            EXPECT_TRUE(Enabled(id)) << "control " << id;
        EXPECT_EQ(Item<QLabel>(control::kSerialNumber)->text(), "Serial Number:");
        EXPECT_EQ(Item<QLabel>(control::kModelNumber)->text(), "Model Number:");
        EXPECT_EQ(Item<QLabel>(control::kCalDate)->text(), "Calibration Date:");
        EXPECT_EQ(QApplication::focusWidget(), Item(control::kDefault));
        EXPECT_EQ(window->windowTitle(), "ZQVsetup");
        // The lists start with nothing chosen: nothing would be sent for them.
        for (int id : {control::kGasList, control::kUnitsList, control::kScrollModeList})
            EXPECT_EQ(List(id)->currentIndex(), -1) << "list " << id;
        // Help is there before the first read, on the locked inputs too.
        for (int id : kLockedAtStart)
            EXPECT_FALSE(Item(id)->toolTip().isEmpty()) << "control " << id;
        // Escape rejects the window and so lets DoModal return; without it the test would not get
        // past that call.
        QTest::keyClick(window.get(), Qt::Key_Escape);
    };

    bool portDialogShown = false;
    if (c.asksForPort) {
        WhenModalOpens<CSettings>([&](CSettings& settings) {
            portDialogShown = true;
            // Before the main window is on screen.
            const QWindow* handle = window->windowHandle();
            // The handle is null until the native window has been created, which also counts as
            // not on screen.
            EXPECT_TRUE(handle == nullptr || !handle->isVisible());
            settings.reject();
            // Queued rather than called, since the port dialog is still closing and the main
            // window is not up yet.
            QTimer::singleShot(0, window.get(), checkStartState);
        });
    } else {
        // Fires in whichever event loop runs first. If a port dialog opens unexpectedly that is
        // the dialog's loop, the case checkStartState looks for first.
        QTimer::singleShot(0, window.get(), checkStartState);
    }
    EXPECT_EQ(window->DoModal(), QDialog::Rejected);
    EXPECT_EQ(portDialogShown, c.asksForPort);
    EXPECT_EQ(flowmeter.transcript(), "");  // nothing goes to the line before the user asks
}

INSTANTIATE_TEST_SUITE_P(E2e, Start,
                         ::testing::Values(StartCase{"StoredPort1", 1, false},
                                           StartCase{"StoredPort8", 8, false},
                                           StartCase{"NoStoredPort", 0, true},
                                           StartCase{"PortConfirmedWithNoneChosen", -1019, true},
                                           StartCase{"PortOutOfRange", 9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, InputsAndButtonsCarryTheirNamesForScreenReaders)
{
    StorePort(1);
    Show();
    // Compared before any Read, so the names have to be in place while the inputs are still
    // locked.
    const std::pair<int, const char*> names[] = {
        {control::kGasList, "Gas"},
        {control::kSampleRate, "Sample Rate (ms)"},
        {control::kUnitsList, "Flow Units"},
        {control::kAnalogSpan, "Analog Span (L/min)"},
        {control::kAnalogZero, "Analog Zero (mV)"},
        {control::kDisplayUpdateRate, "Display Update Rate (ms)"},
        {control::kScrollModeList, "Display Scroll Mode"},
        {control::kO2Percent, "% O2"},
        {control::kScrollRate, "updates"},
        {control::kSend, "Send"},
        {control::kComPort, "Com Port"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(Item(id)->accessibleName(), name) << id;
}

}  // namespace
}  // namespace zqv::e2e
