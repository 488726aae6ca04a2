#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "protocol/SettingCommands.h"
#include "serial/CancelSignal.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/SetupForm.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/SimulatorOnCom.h"
#include "tests/support/Stopwatch.h"

namespace zqv::testing {
namespace {

using namespace std::chrono_literals;

// Plays the user who cancels while the flowmeter keeps silent: raises the cancel, from a
// thread of its own, once the flowmeter has received `sent` and so is being waited for.
class CancelOnceSent {
public:
    CancelOnceSent(sim::PtyFlowmeter& flowmeter, CancelSignal& cancel, std::string sent)
        : m_thread([&flowmeter, &cancel, sent = std::move(sent), this] {
              while (!m_stop && flowmeter.transcript() != sent) std::this_thread::sleep_for(5ms);
              if (m_stop) return;
              std::this_thread::sleep_for(50ms);  // well inside the exchange's wait
              cancel.Raise();
          })
    {
    }
    ~CancelOnceSent()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

struct CancelFixture : SimulatorOnCom {
    explicit CancelFixture(sim::Options options = {}) : SimulatorOnCom(options) {}

    // The flowmeter answers `answered` command lines, then nothing.
    void GoSilentAfter(int answered)
    {
        sim::Faults faults;
        faults.silentAfterCommands = answered;
        flowmeter.setFaults(faults);
        flowmeter.clearTranscript();
    }
    CancelSignal cancel;
    FakeSetupWindow window;
    PortLine line{cancel.token()};
    SetupForm form{window, line};
};

const Message kNothingSaved{std::string(text::kCancelledNothingSaved), MessageIcon::Information,
                            MessageButtons::Ok};

TEST(Cancel, ReadKeepsWhatItReadPutsTheRateBackAndUnlocksNothing)
{
    CancelFixture setup;
    setup.GoSilentAfter(2);  // the rate query and 2 ms are answered
    const std::string sent = "?\r?\rRSR\rSSR0002\rSN\r";
    const int rate = setup.flowmeter.current().sampleRate;
    Stopwatch clock;
    {
        CancelOnceSent user(setup.flowmeter, setup.cancel, sent);
        setup.form.ReadSettings();
    }
    // The 10 s wait ended at the cancel; the rate's acknowledgement is awaited for 1 s.
    EXPECT_LT(clock.seconds(), 6.0);
    EXPECT_EQ(setup.flowmeter.transcript(), sent + SampleRateCommand(rate));
    EXPECT_EQ(setup.window.controls.m_sampleRate, std::to_string(rate));
    EXPECT_EQ(setup.window.controls.m_serialNumber, "Serial Number:");  // never read: its caption
    EXPECT_EQ(setup.window.enableCalls,
              (std::vector<std::pair<int, bool>>{{control::kSend, false}}));
    EXPECT_TRUE(setup.window.messages.empty());
    EXPECT_EQ(setup.window.cursorDepth, 0);
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.progress.back(), Progress{});
}

// The fields a cancelled Read did not reach are emptied, lists included, so that nothing read
// from the flowmeter before can go out to this one with the next Send.
TEST(Cancel, ReadEmptiesWhatItDidNotReachSoTheNextSendCannotSendIt)
{
    CancelFixture setup;
    setup.form.ReadSettings();  // every field filled, every list picked
    const FormTexts full = setup.window.controls;
    setup.GoSilentAfter(7);  // up to the analog span
    const std::string sent = "?\r?\rRSR\rSSR0002\rSN\rMN\rDATE\rRUR\rRAS\rRAZ\r";
    {
        CancelOnceSent user(setup.flowmeter, setup.cancel, sent);
        setup.form.ReadSettings();
    }
    const FormTexts& shown = setup.window.controls;
    EXPECT_EQ(shown.m_analogSpan, full.m_analogSpan);  // read, so kept
    EXPECT_EQ(shown.m_serialNumber, full.m_serialNumber);
    for (const std::string* unread : {&shown.m_analogZero, &shown.m_flowUnits, &shown.m_gas,
                                      &shown.m_o2Percent, &shown.m_scrollMode, &shown.m_scrollRate})
        EXPECT_EQ(*unread, "");
    for (int list : {control::kUnitsList, control::kGasList, control::kScrollModeList})
        EXPECT_EQ(setup.window.list(list).selected, -1);

    // An edit enables Send; what it sends holds nothing of the unread fields.
    setup.flowmeter.setFaults({});
    setup.cancel.Clear();
    setup.window.controls.m_analogSpan = "20";
    setup.form.OnEditChanged();
    setup.flowmeter.clearTranscript();
    EXPECT_EQ(setup.form.SendSettings(), SavedSettings::Saved);
    const std::string sendTraffic = setup.flowmeter.transcript();
    EXPECT_NE(sendTraffic.find("SAS020\r"), std::string::npos) << sendTraffic;
    for (const char* unsent : {"SAZ", "SUS", "SUV", "SDU", "SG", "SDM"})
        EXPECT_EQ(sendTraffic.find(unsent), std::string::npos) << unsent << " in " << sendTraffic;
}

TEST(Cancel, DuringTheProbeSendsNothingAndSaysNothing)
{
    sim::Options options;
    options.twelveByteProbeAnswer = false;  // the probe waits out its 2 s read
    CancelFixture setup(options);
    setup.flowmeter.clearTranscript();
    {
        CancelOnceSent user(setup.flowmeter, setup.cancel, "?\r?\r");
        setup.form.ReadSettings();
    }
    EXPECT_EQ(setup.flowmeter.transcript(), "?\r?\r");
    EXPECT_TRUE(setup.window.messages.empty());
    EXPECT_TRUE(setup.window.enableCalls.empty());
    EXPECT_EQ(setup.window.cursorDepth, 0);
}

TEST(Cancel, SendStopsBeforeTheSaveAndKeepsTheEditsUnsent)
{
    CancelFixture setup;
    setup.form.ReadSettings();
    setup.window.controls.m_displayUpdateRate = "1200";
    setup.window.controls.m_analogSpan = "20";
    setup.form.m_modified = true;
    const sim::Settings savedBefore = setup.flowmeter.saved();
    setup.GoSilentAfter(3);  // the rate query, 2 ms and the display update rate are answered
    const std::string sent = "?\r?\rRSR\rSSR0002\rSUR1200\rSAS020\r";
    const std::string rateBack = SampleRateCommand(setup.flowmeter.current().sampleRate);
    {
        CancelOnceSent user(setup.flowmeter, setup.cancel, sent);
        setup.form.SendSettings();
    }
    EXPECT_EQ(setup.flowmeter.transcript(), sent + rateBack);
    EXPECT_EQ(setup.flowmeter.saved(), savedBefore);
    EXPECT_EQ(setup.window.messages.back(), kNothingSaved);
    EXPECT_EQ(setup.window.controls.m_analogSpan, "20");  // cancelled, not refused
    EXPECT_TRUE(setup.form.m_modified);
    EXPECT_EQ(setup.window.cursorDepth, 0);
    EXPECT_FALSE(setup.form.m_port.isOpen());
}

TEST(Cancel, RestoreDefaultsStopsBeforeTheSaveAndReadsNothingBack)
{
    CancelFixture setup;
    setup.form.m_modified = true;
    setup.GoSilentAfter(0);
    {
        CancelOnceSent user(setup.flowmeter, setup.cancel, "?\r?\rDEFAULT\r");
        setup.form.RestoreDefaults();
    }
    EXPECT_EQ(setup.flowmeter.transcript(), "?\r?\rDEFAULT\r");
    EXPECT_EQ(setup.window.messages.back(), kNothingSaved);
    EXPECT_EQ(setup.window.messages.size(), 2u);  // the question, then this
    EXPECT_TRUE(setup.form.m_modified);
    EXPECT_EQ(setup.window.cursorDepth, 0);
}

// The count shown runs from the probe to the operation's last exchange, then clears.
TEST(Progress, CountsEveryExchangeOfAWholeOperation)
{
    CancelFixture setup;
    const auto shown = [&](Activity activity, int steps) {
        std::vector<Progress> expected;
        for (int step = 1; step <= steps; ++step) expected.push_back({activity, step, steps});
        expected.push_back({});
        return expected;
    };
    setup.form.ReadSettings();
    EXPECT_EQ(setup.window.progress, shown(Activity::Reading, 14));
    setup.window.progress.clear();
    setup.form.SendSettings();
    EXPECT_EQ(setup.window.progress, shown(Activity::Sending, 12));
    setup.window.progress.clear();
    setup.form.RestoreDefaults();
    EXPECT_EQ(setup.window.progress, shown(Activity::RestoringDefaults, 17));
}

}  // namespace
}  // namespace zqv::testing
