#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "serial/CancelSignal.h"
#include "setup/ForwardingLine.h"
#include "setup/FormMessages.h"
#include "setup/SetupForm.h"
#include "sim/PtyFlowmeter.h"
#include "tests/setup/SendEntries.h"
#include "tests/support/Descriptors.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/SimulatorOnCom.h"

namespace zqv::testing {
namespace {

using namespace std::chrono_literals;

enum class Operation { Read, Send, RestoreDefaults };
// When the user's cancel lands, against one exchange.
enum class Moment { BeforeWritten, WhileAwaited, JustAfterAnswer };

// The exchanges each operation makes after its probe, on a 597x holding EnterForSend's
// entries. Restore defaults goes on with the Read's own thirteen.
const std::vector<std::string> kRead = {"RSR", "SSR2ms", "SN",  "MN", "DATE", "RUR",    "RAS",
                                        "RAZ", "RU",     "RDU", "RG", "RDM",  "SSRBack"};
const std::vector<std::string> kSend = {"RSR",  "SSR2ms", "SUR",   "SAS", "SAZ", "SUV",
                                        "SDU1", "SG1",    "SDMFP", "SSR", "SAVE"};
const std::vector<std::string> kRestore = [] {
    std::vector<std::string> exchanges = {"DEFAULT", "SAVE"};
    exchanges.insert(exchanges.end(), kRead.begin(), kRead.end());
    return exchanges;
}();

struct CancelCase {
    Operation operation;
    int at;  // the exchange the cancel is timed against, from 0
    Moment moment;
};

const std::vector<std::string>& Exchanges(Operation operation)
{
    return operation == Operation::Read ? kRead : operation == Operation::Send ? kSend : kRestore;
}

std::string CaseName(const CancelCase& c)
{
    const char* operation = c.operation == Operation::Read   ? "Read"
                            : c.operation == Operation::Send ? "Send"
                                                             : "Restore";
    const char* moment = c.moment == Moment::BeforeWritten  ? "BeforeWritten"
                         : c.moment == Moment::WhileAwaited ? "WhileAwaited"
                                                            : "JustAfterAnswer";
    return std::string(operation) + "_" + std::to_string(c.at) + "_" +
           Exchanges(c.operation)[static_cast<std::size_t>(c.at)] + "_" + moment;
}
void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << CaseName(c);
}

std::vector<CancelCase> AllCases()
{
    std::vector<CancelCase> cases;
    for (Operation operation : {Operation::Read, Operation::Send, Operation::RestoreDefaults})
        for (int at = 0; at < static_cast<int>(Exchanges(operation).size()); ++at)
            for (Moment moment :
                 {Moment::BeforeWritten, Moment::WhileAwaited, Moment::JustAfterAnswer})
                cases.push_back({operation, at, moment});
    return cases;
}

// The form's line with the cancel that the user raises, built before the forwarding base.
struct CancellableLine {
    CancelSignal cancel;
    PortLine portLine{cancel.token()};
};

// The form's own line, with the user's cancel timed against one exchange. While that
// exchange's answer is awaited, the flowmeter holds its answer back (it has carried the
// command out), so that the cancel ends a real wait.

class CancelTimedLine final : private CancellableLine, public ForwardingLine {
public:
    CancelTimedLine(sim::PtyFlowmeter& flowmeter, CancelCase timing)
        : ForwardingLine(portLine), m_flowmeter(flowmeter), m_timing(timing)
    {
    }

    // The transcript as it stood when the cancel was raised.
    std::size_t writtenAtCancel = std::string::npos;

    CommandResult Send(CommPort& port, std::string_view command) override
    {
        return Timed([&] { return ForwardingLine::Send(port, command); });
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return Timed([&] { return ForwardingLine::Query(port, command, reply); });
    }

private:
    void Raise()
    {
        writtenAtCancel = m_flowmeter.transcript().size();
        cancel.Raise();
    }

    template <class Exchange>
    std::invoke_result_t<Exchange> Timed(Exchange exchange)
    {
        if (m_exchange++ != m_timing.at) return exchange();
        switch (m_timing.moment) {
        case Moment::BeforeWritten: Raise(); return exchange();
        case Moment::JustAfterAnswer: {
            const auto result = exchange();
            Raise();
            return result;
        }
        case Moment::WhileAwaited: break;
        }
        sim::Faults late;
        late.replyDelayMs = 400;
        m_flowmeter.setFaults(late);
        const std::size_t before = m_flowmeter.transcript().size();
        std::thread user([&] {
            while (m_flowmeter.transcript().size() == before) std::this_thread::sleep_for(2ms);
            std::this_thread::sleep_for(50ms);
            Raise();
        });
        const auto result = exchange();
        user.join();
        m_flowmeter.setFaults({});
        return result;
    }

    sim::PtyFlowmeter& m_flowmeter;
    CancelCase m_timing;
    int m_exchange = 0;
};

// Past the held answer's delay, until nothing more has come for a while (bounded).
void WaitUntilQuiet(sim::PtyFlowmeter& flowmeter)
{
    std::this_thread::sleep_for(450ms);
    const auto giveUp = std::chrono::steady_clock::now() + 3s;
    for (std::string seen = flowmeter.transcript(); std::chrono::steady_clock::now() < giveUp;) {
        std::this_thread::sleep_for(100ms);
        std::string now = flowmeter.transcript();
        if (now == seen) return;
        seen = std::move(now);
    }
}

const Message kCancelledBox{std::string(text::kCancelledNothingSaved), MessageIcon::Information,
                            MessageButtons::Ok};
const Message kNotConfirmedBox{std::string(text::kSaveNotConfirmed), MessageIcon::Warning,
                               MessageButtons::Ok};

// What the saved settings must come to: the save goes out only when the cancel came after
// it was written, and is confirmed only when its answer came before the cancel.
SavedSettings Expected(const CancelCase& c)
{
    const int save = c.operation == Operation::Send ? 10 : 1;
    if (c.at < save || (c.at == save && c.moment == Moment::BeforeWritten))
        return SavedSettings::NotChanged;
    if (c.at == save && c.moment == Moment::WhileAwaited) return SavedSettings::NotConfirmed;
    return SavedSettings::Saved;
}

class CancelAtEveryMoment : public ::testing::TestWithParam<CancelCase> {
protected:
    SimulatorOnCom simulator;  // a 597x on COM1
    sim::PtyFlowmeter& flowmeter = simulator.flowmeter;
    FakeSetupWindow window;
    CancelTimedLine line{flowmeter, GetParam()};
    SetupForm form{window, line};
};

TEST_P(CancelAtEveryMoment, SendsNothingMoreLeavesTheRateAndTellsTheTruthAboutTheSave)
{
    const CancelCase& c = GetParam();
    EnterForSend(window);
    if (c.operation == Operation::RestoreDefaults) {
        // The saved settings differ from the factory's, through a line without a cancel.
        PortLine plain;
        SetupForm sender(window, plain);
        ASSERT_EQ(sender.SendSettings(), SavedSettings::Saved);
        window.messages.clear();
    }
    const sim::Settings savedBefore = flowmeter.saved();
    // The rate the operation finds, and may put back: a Restore's read finds the factory's.
    const int rateFound = c.operation == Operation::RestoreDefaults
                              ? sim::Flowmeter(sim::Model::Series597).factory.sampleRate
                              : flowmeter.current().sampleRate;
    flowmeter.clearTranscript();
    const std::size_t descriptorsBefore = CountOpenDescriptors();

    SavedSettings saved = SavedSettings::NotChanged;
    switch (c.operation) {
    case Operation::Read: form.ReadSettings(); break;
    case Operation::Send: saved = form.SendSettings(); break;
    case Operation::RestoreDefaults: saved = form.RestoreDefaults(); break;
    }

    // A cancel while an answer is held back leaves that answer on its way, and the put-back
    // behind it is read by the flowmeter only once the answer is out: look at the instrument
    // once its line has gone quiet.
    if (c.moment == Moment::WhileAwaited) WaitUntilQuiet(flowmeter);
    const std::string transcript = flowmeter.transcript();
    ASSERT_NE(line.writtenAtCancel, std::string::npos) << "the cancel was never raised";
    // After the cancel, at most the rate found goes out again, and only when the 2 ms command
    // had been written: a cancel at or before it leaves nothing to put back.
    const std::string afterCancel = transcript.substr(line.writtenAtCancel);
    const std::vector<std::string>& exchanges = Exchanges(c.operation);
    const auto fastAt = static_cast<int>(std::find(exchanges.begin(), exchanges.end(), "SSR2ms") -
                                         exchanges.begin());
    if (c.at < fastAt || (c.at == fastAt && c.moment == Moment::BeforeWritten))
        EXPECT_EQ(afterCancel, "") << transcript;
    else
        EXPECT_TRUE(afterCancel.empty() || afterCancel == SampleRateCommand(rateFound))
            << transcript;
    EXPECT_NE(flowmeter.current().sampleRate, 2) << transcript;
    EXPECT_FALSE(form.m_port.isOpen());
    EXPECT_EQ(CountOpenDescriptors(), descriptorsBefore);
    EXPECT_EQ(window.cursorDepth, 0);
    if (c.operation == Operation::Read) {
        EXPECT_EQ(transcript.find("SAVE"), std::string::npos);
        return;
    }

    const SavedSettings expected = Expected(c);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(transcript.find("SAVE") != std::string::npos, expected != SavedSettings::NotChanged)
        << transcript;
    switch (saved) {
    case SavedSettings::NotChanged:
        EXPECT_EQ(flowmeter.saved(), savedBefore);
        EXPECT_EQ(window.messages.back(), kCancelledBox);
        break;
    case SavedSettings::NotConfirmed: EXPECT_EQ(window.messages.back(), kNotConfirmedBox); break;
    case SavedSettings::Saved:
        EXPECT_EQ(flowmeter.saved(), flowmeter.current()) << "what was sent is what was saved";
        EXPECT_NE(flowmeter.saved(), savedBefore);
        EXPECT_EQ(window.messages.size(), 1u) << "the question alone";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, CancelAtEveryMoment, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return CaseName(info.param); });

// The O2 percent comes with the gas, in one reply: a cancel at the next query leaves both as
// read, and the next Send sends the mixture as the flowmeter had it, not clamped to 21 %.
TEST(CancelledRead, KeepsTheMixturesO2PercentReadWithTheGas)
{
    SimulatorOnCom simulator;  // a 597x, so that the scroll-mode query follows the gas
    sim::Settings settings = simulator.flowmeter.current();
    settings.gas = "M35";
    simulator.flowmeter.setCurrent(settings);
    FakeSetupWindow window;
    const int scrollModeQuery = 11;
    CancelTimedLine line(simulator.flowmeter,
                         {Operation::Read, scrollModeQuery, Moment::BeforeWritten});
    SetupForm form(window, line);

    form.ReadSettings();
    ASSERT_EQ(simulator.flowmeter.transcript().find("RDM"), std::string::npos);
    EXPECT_EQ(form.m_gas, kAirOxygenMixture);
    EXPECT_EQ(form.m_o2Percent, "35");
    EXPECT_EQ(window.controls.m_o2Percent, "35");

    PortLine plain;
    SetupForm sender(window, plain);
    simulator.flowmeter.clearTranscript();
    sender.SendSettings();
    EXPECT_NE(simulator.flowmeter.transcript().find("SGM35\r"), std::string::npos)
        << simulator.flowmeter.transcript();
}

// Without any cancel, a SAVE that is refused or goes unanswered is not confirmed, and the
// user is told so once; the wire traffic is that of a confirmed save.
TEST(SaveNotConfirmed, ARefusedOrSilentSaveWarnsAfterSendAndAfterRestoreDefaults)
{
    for (const sim::OneFault fault : {sim::OneFault::ErrorLine, sim::OneFault::Silence}) {
        for (const bool restore : {false, true}) {
            SCOPED_TRACE((restore ? "restore, " : "send, ") +
                         std::string(fault == sim::OneFault::ErrorLine ? "refused" : "silent"));
            SimulatorOnCom simulator;
            FakeSetupWindow window;
            PortLine line;
            SetupForm form(window, line);
            EnterForSend(window);
            const sim::Settings savedBefore = simulator.flowmeter.saved();
            sim::Faults faults;
            faults.oneFault = fault;
            faults.oneFaultAtCommand = restore ? 1 : 10;  // the SAVE
            simulator.flowmeter.setFaults(faults);
            simulator.flowmeter.clearTranscript();

            const SavedSettings saved = restore ? form.RestoreDefaults() : form.SendSettings();

            EXPECT_EQ(saved, SavedSettings::NotConfirmed);
            EXPECT_EQ(simulator.flowmeter.saved(), savedBefore);
            EXPECT_NE(simulator.flowmeter.transcript().find("SAVE\r"), std::string::npos);
            EXPECT_EQ(window.messages.back(), kNotConfirmedBox);
            EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), kNotConfirmedBox),
                      1);
        }
    }
}

}  // namespace
}  // namespace zqv::testing
