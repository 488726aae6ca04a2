#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/CommPort.h"
#include "setup/Controls.h"
#include "setup/FlowmeterLine.h"
#include "setup/SetupForm.h"
#include "sim/PtyFlowmeter.h"
#include "tests/setup/SendEntries.h"
#include "tests/support/AcknowledgementLine.h"
#include "tests/support/Descriptors.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/SimulatorOnCom.h"
#include "tests/support/Stopwatch.h"

namespace zqv::testing {
namespace {

using sim::OneFault;

enum class Operation { Read, Send, RestoreDefaults };

// The command lines each operation writes after its probe, in order, on a 597x holding the
// entries below: a fault is put at each of them in turn. Restore defaults is given its own
// two; the read that follows it is the Read's own, faulted in the Read rows.
const std::vector<std::string> kReadExchanges = {
    "RSR", "SSR2ms", "SN", "MN", "DATE", "RUR", "RAS", "RAZ", "RU", "RDU", "RG", "RDM", "SSRBack"};
const std::vector<std::string> kSendExchanges = {"RSR",  "SSR2ms", "SUR",   "SAS", "SAZ", "SUV",
                                                 "SDU1", "SG1",    "SDMFP", "SSR", "SAVE"};
const std::vector<std::string> kRestoreExchanges = {"DEFAULT", "SAVE"};

struct FaultCase {
    Operation operation;
    int at;  // the command line that meets the fault, from 0
    std::string exchange;
    OneFault fault;
};

const char* FaultName(OneFault fault)
{
    switch (fault) {
    case OneFault::Silence: return "Silence";
    case OneFault::HangUp: return "HangUp";
    case OneFault::ErrorLine: return "ErrorLine";
    case OneFault::Garbage: return "Garbage";
    case OneFault::ByteByByte: return "ByteByByte";
    case OneFault::None: break;
    }
    return "None";
}

std::string CaseName(const FaultCase& c)
{
    const char* operation = c.operation == Operation::Read   ? "Read"
                            : c.operation == Operation::Send ? "Send"
                                                             : "Restore";
    return std::string(operation) + "_" + std::to_string(c.at) + "_" + c.exchange + "_" +
           FaultName(c.fault);
}
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << CaseName(c);
}

std::vector<FaultCase> AllCases()
{
    std::vector<FaultCase> cases;
    const std::pair<Operation, const std::vector<std::string>*> operations[] = {
        {Operation::Read, &kReadExchanges},
        {Operation::Send, &kSendExchanges},
        {Operation::RestoreDefaults, &kRestoreExchanges}};
    for (const auto& [operation, exchanges] : operations)
        for (int at = 0; at < static_cast<int>(exchanges->size()); ++at)
            for (OneFault fault : {OneFault::Silence, OneFault::HangUp, OneFault::ErrorLine,
                                   OneFault::Garbage, OneFault::ByteByByte})
                cases.push_back({operation, at, (*exchanges)[static_cast<std::size_t>(at)], fault});
    return cases;
}

void RunOperation(Operation operation, SetupForm& form)
{
    switch (operation) {
    case Operation::Read: form.ReadSettings(); break;
    case Operation::Send: form.SendSettings(); break;
    case Operation::RestoreDefaults: form.RestoreDefaults(); break;
    }
}

class FaultAtEveryStep : public ::testing::TestWithParam<FaultCase> {
protected:
    SimulatorOnCom simulator;  // a 597x on COM1
    sim::PtyFlowmeter& flowmeter = simulator.flowmeter;
    FakeSetupWindow window;
    AcknowledgementLine line;
    SetupForm form{window, line};
};

// One exchange meets the fault; the operation must end within the one deadline it can cost,
// close everything it opened, save nothing it was not told was saved, and not leave the
// instrument at the temporary 2 ms rate while the line still answers.
TEST_P(FaultAtEveryStep, EndsInTimeClosesEverythingAndLeavesTheInstrumentSound)
{
    const FaultCase& c = GetParam();
    EnterForSend(window);
    if (c.operation == Operation::RestoreDefaults) {
        form.SendSettings();  // so that the saved settings differ from the factory's
        ASSERT_EQ(flowmeter.saved().sampleRate, 100);
        line.acknowledged.clear();
    }
    const sim::Settings savedBefore = flowmeter.saved();
    const std::size_t descriptorsBefore = CountOpenDescriptors();
    sim::Faults faults;
    faults.oneFault = c.fault;
    faults.oneFaultAtCommand = c.at;
    flowmeter.setFaults(faults);
    flowmeter.clearTranscript();

    const Stopwatch watch;
    RunOperation(c.operation, form);
    const double seconds = watch.seconds();

    // One exchange's deadline (10 s) and its last read (2 s), the rest answered at once;
    // wide, for a loaded machine.
    EXPECT_LT(seconds, 22.0);
    EXPECT_FALSE(form.m_port.isOpen());
    EXPECT_EQ(window.cursorDepth, 0);
    // The simulator's master goes with its hang-up (its slave stays until it ends, keeping the
    // terminal's number taken); nothing else may.
    flowmeter.hangUp();
    EXPECT_EQ(CountOpenDescriptors(), descriptorsBefore - 1);

    if (!line.WasAcknowledged("SAVE\r")) {
        EXPECT_EQ(flowmeter.saved(), savedBefore);
    }
    if (c.fault != OneFault::HangUp) {
        EXPECT_NE(flowmeter.current().sampleRate, 2) << flowmeter.transcript();
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultAtEveryStep, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
}  // namespace zqv::testing
