/*
 * Runs the form's read, send and restore operations against a simulated flowmeter and checks how
 * they end when something stands in the way. The parameterized test sets up one trouble, runs one
 * operation, then compares the recorded steps and message boxes with the table at the end of the
 * file. Whatever the trouble, the form must stay marked as modified, the port closed, the cursor
 * restored and the flowmeter without a single byte. A separate test lets a rival program try for
 * the port in the middle of each operation that succeeds.
 */
#include <gtest/gtest.h>

#include "serial/CommPort.h"
#include "serial/PortAssignment.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "tests/support/SetupOnSimulator.h"

namespace zqv::testing {
namespace {

enum class Operation { Read, Send, Restore };
enum class Trouble {
    NoPortStored,
    PortNine,
    NoDevice,       // nothing answers the probe
    HeldByAnother,  // another program has the port open
    O2Missing,
    AnsweredNo,
};

struct StopCase {
    const char* name;
    Operation operation;
    Trouble trouble;
    // Compared whole and in order, so an extra, missing or swapped step fails the case as well.
    std::vector<std::string> events;
    std::string messages;  // N not found, O O2 missing, S confirm send, D confirm defaults
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StopCase; failures then show the case's name instead of raw bytes.
void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns one letter of StopCase::messages into the full box expected. Any letter but N, O and S
// lands in the default branch, so a new kind of message needs its own case above it.
Message Expected(char kind)
{
    switch (kind) {
    case 'N':
        return {std::string(text::kFlowmeterNotFound), MessageIcon::Error, MessageButtons::Ok};
    case 'O':
        return {std::string(text::kO2PercentMissing), MessageIcon::Information, MessageButtons::Ok};
    case 'S':
        return {std::string(text::kConfirmSend), MessageIcon::Question, MessageButtons::YesNo};
    default:
        return {std::string(text::kConfirmDefaults), MessageIcon::Question, MessageButtons::YesNo};
    }
}

class Stop : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stop, ShowsItsMessageAndLeavesEverythingClosedAndUnsent)
{
    const StopCase& c = GetParam();
    SetupOnSimulator setup;
    CommPort otherProgram(1, 38400);
    // The trouble must be in place before the operation starts. Both programs use port 1, and
    // otherProgram lives until the test ends, so a port it holds stays held throughout.
    switch (c.trouble) {
    case Trouble::NoPortStored: setup.window.storedPort = 0; break;
    case Trouble::PortNine: setup.window.storedPort = 9; break;
    case Trouble::NoDevice: SetPortDevice(1, "/nonexistent/flowmeter"); break;
    // A result of 0 means the port was opened. This is an ASSERT because without the port really
    // held the rest of the case would prove nothing.
    case Trouble::HeldByAnother: ASSERT_EQ(otherProgram.OpenCommPort(2000, true), 0); break;
    case Trouble::O2Missing: setup.window.Pick(control::kGasList, "Air/Oxygen Mixture"); break;
    case Trouble::AnsweredNo: setup.window.answers.push_back(MessageAnswer::No); break;
    }
    // Set beforehand so that the check below can tell a stopped operation that wrongly cleared the
    // mark.
    setup.form.m_modified = true;

    switch (c.operation) {
    case Operation::Read: setup.form.ReadSettings(); break;
    case Operation::Send: setup.form.SendSettings(); break;
    case Operation::Restore: setup.form.RestoreDefaults(); break;
    }

    EXPECT_EQ(setup.window.events, c.events);
    std::vector<Message> expected;
    // The letters give the order of the boxes: "SN" expects the send question and then the
    // not-found error, while an empty string expects no box at all.
    for (char kind : c.messages) expected.push_back(Expected(kind));
    EXPECT_EQ(setup.window.messages, expected);
    EXPECT_TRUE(setup.form.m_modified);
    EXPECT_TRUE(setup.window.enableCalls.empty());
    EXPECT_FALSE(setup.form.m_port.isOpen());
    EXPECT_EQ(setup.window.cursorDepth, 0);
    EXPECT_EQ(setup.flowmeter.transcript(), "");
}

// From the probe to the operation's end the port stays open: another program that tries to
// take it at the moment the probe lets go finds it held, and the operation goes on unharmed.
TEST(OnePortFromTheProbeOn, NoOtherProgramGetsThePortBetweenTheProbeAndTheOpen)
{
    // Each turn builds a new simulator, so a transcript holds the traffic of one operation only.
    for (const Operation operation : {Operation::Read, Operation::Send, Operation::Restore}) {
        SetupOnSimulator setup;
        CommPort otherProgram(1, 38400);
        int othersOpen = -1;
        // The rival makes its attempt from inside the operation, just before the "open" step,
        // which is the moment a released port could be snatched.
        setup.line.beforeStep = [&](std::string_view step) {
            if (step == "open") othersOpen = otherProgram.OpenCommPort(0, true);
        };
        setup.window.answers.push_back(MessageAnswer::Yes);  // send, or restore the defaults
        switch (operation) {
        case Operation::Read: setup.form.ReadSettings(); break;
        case Operation::Send: setup.form.SendSettings(); break;
        case Operation::Restore: setup.form.RestoreDefaults(); break;
        }
        EXPECT_NE(othersOpen, 0) << "the other program got the port";
        EXPECT_FALSE(otherProgram.isOpen());
        // The operation went on past the probe on the port it kept.
        const std::string sent = setup.flowmeter.transcript();
        // The probe "?\r?\r" is 4 bytes long, so a longer transcript shows that at least one more
        // byte followed it.
        EXPECT_TRUE(sent.starts_with("?\r?\r") && sent.size() > 4) << sent;
        EXPECT_FALSE(setup.form.m_port.isOpen());
    }
}

using Events = std::vector<std::string>;
// Shared by the missing device and the held port: both get as far as the probe, unlike a stored
// port of 0 or 9, which ends right after "port".
const Events kReadNotFound{"cursor+", "port", "take", "probe", "message", "cursor-"};

// The operations differ in order. Read raises the cursor first, Send takes the port before asking,
// and Restore asks before taking it. With no usable port Restore stops silently, while Read and
// Send show the not-found error. Case names become test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Operations, Stop,
    ::testing::Values(
        StopCase{"ReadNoPort",
                 Operation::Read,
                 Trouble::NoPortStored,
                 {"cursor+", "port", "message", "cursor-"},
                 "N"},
        StopCase{"ReadPortNine",
                 Operation::Read,
                 Trouble::PortNine,
                 {"cursor+", "port", "message", "cursor-"},
                 "N"},
        StopCase{"ReadNoDevice", Operation::Read, Trouble::NoDevice, kReadNotFound, "N"},
        StopCase{"ReadPortHeld", Operation::Read, Trouble::HeldByAnother, kReadNotFound, "N"},
        StopCase{"SendNoPort", Operation::Send, Trouble::NoPortStored, {"port", "message"}, "N"},
        StopCase{"SendPortNine", Operation::Send, Trouble::PortNine, {"port", "message"}, "N"},
        StopCase{
            "SendO2Missing", Operation::Send, Trouble::O2Missing, {"port", "take", "message"}, "O"},
        StopCase{"SendAnsweredNo",
                 Operation::Send,
                 Trouble::AnsweredNo,
                 {"port", "take", "message"},
                 "S"},
        StopCase{"SendPortHeld",
                 Operation::Send,
                 Trouble::HeldByAnother,
                 {"port", "take", "message", "cursor+", "probe", "message", "cursor-"},
                 "SN"},
        StopCase{"RestoreNoPort", Operation::Restore, Trouble::NoPortStored, {"port"}, ""},
        StopCase{"RestorePortNine", Operation::Restore, Trouble::PortNine, {"port"}, ""},
        StopCase{
            "RestoreAnsweredNo", Operation::Restore, Trouble::AnsweredNo, {"port", "message"}, "D"},
        StopCase{"RestoreNoDevice",
                 Operation::Restore,
                 Trouble::NoDevice,
                 {"port", "message", "cursor+", "take", "probe", "message", "cursor-"},
                 "DN"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zqv::testing
