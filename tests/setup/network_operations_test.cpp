/*
 * Runs the setup form's operations on a simulated flowmeter reached through a ser2net server, and
 * compares the results with the same run on the simulator's own pseudo-terminal. RunOver does one
 * such run from fixed starting settings and returns an Outcome, which the parameterized tests
 * compare field by field. The last two tests break the connection instead, one by stopping the
 * server during a read, the other through a proxy that drops it after a chosen number of bytes.
 * Port 1 must be pointed at the server or proxy before the form opens it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "tests/setup/SendEntries.h"
#include "tests/support/DroppingProxy.h"
#include "tests/support/PortOverride.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SetupOnSimulator.h"
#include "tests/support/Stopwatch.h"

namespace zqv::testing {
namespace {

using namespace std::chrono_literals;

// The three operations over a flowmeter behind ser2net, against the same operation on the
// flowmeter's own pseudo-terminal: the instrument cannot tell the difference.
enum class Over { Pty, Tcp, Rfc2217 };

// prepare may be null, for an operation that needs no entries in the window first. Both members
// are plain function pointers, so only lambdas without captures fit.
struct Operation {
    const char* name;
    void (*prepare)(FakeSetupWindow&);
    void (*run)(SetupForm&);
};

struct Outcome {
    std::string transcript;
    sim::Settings saved;
    FormTexts form;
    std::vector<Message> messages;
    std::vector<std::string> events;
};

// Each call builds its own simulator and form, so two runs share no flowmeter state and differ
// only in the way the port is reached.
Outcome RunOver(const Operation& operation, Over over, sim::Options options = {})
{
    SetupOnSimulator setup(options);
    setup.flowmeter.setCurrent({100, 1000, 150, -5, 'S', 1, "0", "F", 1});
    // Declared outside the if so that they last through the operation, and in this order so that
    // the mapping is destroyed before the server it names, and the server before the simulator
    // whose device it serves.
    std::optional<Ser2net> server;
    std::optional<PortOverride> mapping;
    if (over != Over::Pty) {
        server.emplace(std::vector{setup.flowmeter.devicePath()});
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns an Outcome.
        EXPECT_EQ(server->problem(), "");
        mapping.emplace(1, over == Over::Tcp ? server->tcp(0) : server->rfc2217(0));
    }
    if (operation.prepare) operation.prepare(setup.window);
    setup.form.m_modified = true;
    operation.run(setup.form);
    EXPECT_FALSE(setup.form.m_port.isOpen());
    return {setup.flowmeter.transcript(), setup.flowmeter.saved(), setup.window.controls,
            setup.window.messages, setup.window.events};
}

// The tests below take kOperations[0] as the Read, so it has to stay first.
const Operation kOperations[] = {
    {"Read", nullptr, [](SetupForm& form) { form.ReadSettings(); }},
    {"Send", EnterForSend, [](SetupForm& form) { form.SendSettings(); }},
    {"RestoreDefaults", nullptr, [](SetupForm& form) { form.RestoreDefaults(); }},
};

class OverTheNetwork : public ::testing::TestWithParam<std::tuple<Operation, Over>> {
protected:
    void SetUp() override
    {
        if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    }
};

TEST_P(OverTheNetwork, GivesExactlyWhatThePseudoTerminalGives)
{
    const auto& [operation, over] = GetParam();
    const Outcome local = RunOver(operation, Over::Pty);
    const Outcome remote = RunOver(operation, over);
    EXPECT_EQ(remote.transcript, local.transcript);
    EXPECT_EQ(remote.saved, local.saved);
    EXPECT_EQ(remote.form, local.form);
    EXPECT_EQ(remote.messages, local.messages);
    EXPECT_EQ(remote.events, local.events);
    // Two runs that both failed to reach the flowmeter would compare equal too; a carriage return
    // in the transcript rules that out.
    EXPECT_NE(local.transcript.find("\r"), std::string::npos) << "the instrument was reached";
}

INSTANTIATE_TEST_SUITE_P(Operations, OverTheNetwork,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::Values(Over::Tcp, Over::Rfc2217)),
                         [](const auto& info) {
                             // GoogleTest needs unique names without spaces or punctuation. Three
                             // operations over two transports give six, such as ReadTcp and
                             // RestoreDefaultsRfc2217.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Over::Tcp ? "Tcp" : "Rfc2217");
                         });

struct Fault {
    const char* name;
    sim::Faults faults;
};

class OverTheNetworkWithFault : public ::testing::TestWithParam<Fault> {};

TEST_P(OverTheNetworkWithFault, ReadsAsThePseudoTerminalDoes)
{
    if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    sim::Options options;
    options.faults = GetParam().faults;
    const Outcome local = RunOver(kOperations[0], Over::Pty, options);
    const Outcome remote = RunOver(kOperations[0], Over::Rfc2217, options);
    EXPECT_EQ(remote.transcript, local.transcript);
    EXPECT_EQ(remote.form, local.form);
    EXPECT_EQ(remote.messages, local.messages);
}

INSTANTIATE_TEST_SUITE_P(Faults, OverTheNetworkWithFault,
                         ::testing::Values(Fault{"SplitReplies", {.splitReplies = true}},
                                           Fault{"ValueFirst", {.valueBeforeOk = true}}),
                         [](const auto& info) { return info.param.name; });

TEST(OverTheNetworkFaults, AServerStoppedMidReadEndsTheReadWithoutWaitingOutItsDeadlines)
{
    if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    sim::Options slow;
    // Stretches the read so that the stop lands inside it: at 50 ms an answer, about two answers
    // fit into the stopper's 100 ms.
    slow.faults.replyDelayMs = 50;
    SetupOnSimulator setup(slow);
    Ser2net server({setup.flowmeter.devicePath()});
    ASSERT_EQ(server.problem(), "");
    PortOverride mapping(1, server.rfc2217(0));
    std::thread stopper;
    // The test relies on exactly one "open" step: assigning to a thread that is still joinable
    // ends the program, and joining one that was never started throws.
    setup.line.beforeStep = [&](std::string_view step) {
        if (step == "open")
            stopper = std::thread([&] {
                std::this_thread::sleep_for(100ms);
                server.Stop();
            });
    };
    const Stopwatch watch;
    setup.form.ReadSettings();
    stopper.join();
    EXPECT_LT(watch.seconds(), 8.0) << "each query failed at once, none waited out its time-out";
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.flowmeter.transcript().find("RG\r"), std::string::npos)
        << "the server stopped before the read was done";
    EXPECT_EQ(setup.window.events.back(), "cursor-");
}

// The line of the read below: it waits after the form's port has opened, so that a drop the
// server has in store arrives between the open and the first command.
class WaitingAfterOpen final : private OwnPortLine, public ForwardingLine {
public:
    // OwnPortLine is the first base, so ownPortLine is already constructed when ForwardingLine
    // receives it.
    WaitingAfterOpen() : ForwardingLine(ownPortLine) {}
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        const Opening opening = ForwardingLine::Open(port, portNumber, baud);
        // Must stay longer than the proxy's 20 ms delay, or the first command could go out before
        // the drop.
        std::this_thread::sleep_for(100ms);
        return opening;
    }
};

// The server drops the connection kept from the probe 20 ms after the probe's answer, once
// the form's port has taken it up: nothing of the read had been written on it, so a new
// connection carries the whole read, and the flowmeter receives exactly a read's commands.
// Dropped as soon as the first command's answer has passed instead, it is a lost line, as
// any drop later on.
TEST(OverTheNetworkFaults, AConnectionDroppedBeforeTheFirstCommandIsOpenedAgainOnce)
{
    if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    const Outcome normal = RunOver(kOperations[0], Over::Tcp);
    // A limit of 12 is reached with the probe's last byte, 13 only with the first byte of the
    // answer to RSR.
    constexpr std::size_t kProbeAnswer = 12;
    for (const std::size_t droppedAfter : {kProbeAnswer, kProbeAnswer + 1}) {
        SCOPED_TRACE(droppedAfter == kProbeAnswer ? "after the probe" : "after the first answer");
        SimulatorOnCom simulator;
        simulator.flowmeter.setCurrent({100, 1000, 150, -5, 'S', 1, "0", "F", 1});
        Ser2net server({simulator.flowmeter.devicePath()});
        ASSERT_EQ(server.problem(), "");
        DroppingProxy proxy(server.tcp(0), droppedAfter, droppedAfter == kProbeAnswer ? 20ms : 0ms);
        PortOverride mapping(1, proxy.address());
        FakeSetupWindow window;
        WaitingAfterOpen line;
        SetupForm form(window, line);

        form.ReadSettings();

        EXPECT_TRUE(proxy.dropped());
        if (droppedAfter == kProbeAnswer) {
            EXPECT_EQ(simulator.flowmeter.transcript(), normal.transcript);
            EXPECT_EQ(window.controls, normal.form);
            EXPECT_EQ(window.messages, normal.messages);
            EXPECT_FALSE(form.lastReport().lineLost);
            EXPECT_EQ(proxy.connections(), 2);
        } else {
            // RSR had already been written when the line dropped, so the read ends there and no
            // second connection is made.
            EXPECT_EQ(simulator.flowmeter.transcript(), "?\r?\rRSR\r");
            EXPECT_TRUE(form.lastReport().lineLost);
            EXPECT_EQ(proxy.connections(), 1);
        }
    }
}

}  // namespace
}  // namespace zqv::testing
