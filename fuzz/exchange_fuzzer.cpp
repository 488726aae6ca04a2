// Everything the instrument says comes from the fuzzer, cut into reads at points it chooses,
// through the probe, the command and query exchanges, and whole Reads, Sends and Restores
// through the fake window. Checks: nothing crashes, every exchange and operation ends, every
// port is closed again, only well-formed command lines go out, and SAVE goes out only after
// a probe that found the instrument, on an open port, once every earlier exchange has ended.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/ScriptedLine.h"
#include "protocol/Exchange.h"
#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "serial/CommPort.h"
#include "setup/Controls.h"
#include "setup/ForwardingLine.h"
#include "setup/SetupForm.h"
#include "tests/support/FakeSetupWindow.h"
#include "fuzz/Require.h"

namespace {

using namespace zqv;
using fuzz::Line;
using fuzz::ScriptedLine;

constexpr std::string_view kProbeQuestion = "?\r?\r";

// A command line: at most 63 characters, printable ASCII ended by one carriage return.
bool IsCommandLine(std::string_view text)
{
    if (text == kProbeQuestion) return true;
    if (text.empty() || text.size() > 63 || text.back() != '\r') return false;
    return std::all_of(text.begin(), text.end() - 1, [](char c) { return c > ' ' && c < 127; });
}

bool HoldsLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The real exchanges, watched: how many are under way, and whether this operation's probe
// found the instrument and its port opened.
class WatchedLine final : private OwnPortLine, public ForwardingLine {
public:
    WatchedLine() : ForwardingLine(ownPortLine) {}

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        Require(m_inFlight == 0, "the probe starts with no exchange under way");
        const Presence presence = ForwardingLine::Probe(portNumber, baud, failure);
        m_found = presence == Presence::Found;
        Require(Line().portsOpen == 0, "the probe closes its own port");
        return presence;
    }
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        Require(m_found, "the port opens only after a probe that found the instrument");
        const Opening opening = ForwardingLine::Open(port, portNumber, baud);
        m_open = opening == Opening::Open;
        return opening;
    }
    CommandResult Send(CommPort& port, std::string_view command) override
    {
        Require(m_open && port.isOpen(), "commands go out on the open port");
        ++m_inFlight;
        const CommandResult result = ForwardingLine::Send(port, command);
        --m_inFlight;
        return result;
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        Require(m_open && port.isOpen(), "queries go out on the open port");
        ++m_inFlight;
        const QueryResult result = ForwardingLine::Query(port, command, reply);
        --m_inFlight;
        Require(result == QueryResult::Answered || reply.empty(),
                "a failed query hands back the empty text");
        Require(!HoldsLineEnd(reply), "a reply holds no line end");
        return result;
    }
    void Close(CommPort& port) override
    {
        ForwardingLine::Close(port);
        m_found = m_open = false;
    }

    int inFlight() const { return m_inFlight; }
    bool open() const { return m_open; }

private:
    int m_inFlight = 0;
    bool m_found = false;
    bool m_open = false;
};

// The user's picks, one byte per list (none, or an item), and the six edits' texts.
void FillForm(FuzzedDataProvider& input, const std::uint8_t* picks,
              testing::FakeSetupWindow& window)
{
    int i = 0;
    for (int list : {control::kGasList, control::kUnitsList, control::kScrollModeList}) {
        const std::vector<std::string>& items = window.items(list);
        const std::size_t index = picks[i++] % (items.size() + 1);
        window.Pick(list, index < items.size() ? items[index] : std::string());
    }
    for (std::string* edit : {&window.controls.m_sampleRate, &window.controls.m_displayUpdateRate,
                              &window.controls.m_analogSpan, &window.controls.m_analogZero,
                              &window.controls.m_o2Percent, &window.controls.m_scrollRate})
        *edit = input.ConsumeRandomLengthString(8);
}

// The bare exchanges on a port of their own, as a test of the transport would run them.
void RunExchanges(int count, std::uint8_t kinds)
{
    ProbeFlowmeter(1, 38400);
    Require(Line().portsOpen == 0, "the probe closes its own port");
    CommPort port(1, 38400);
    port.OpenCommPort(2000, true);
    for (int i = 0; i < count && port.isOpen(); ++i) {
        std::string reply = "left from before";
        if ((kinds >> i) & 1) {
            SendCommand(port, command::kSave);
        } else if (QueryCommand(port, "RSR\r", reply)) {
            Require(reply.empty(), "a failed query hands back the empty text");
        } else {
            Require(!HoldsLineEnd(reply) && !reply.starts_with("ERR") && reply != "OK",
                    "a value line");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    ScriptedLine& line = Line();
    line.Reset();

    // A header of six bytes, then the edits' texts, then the pieces of what the instrument
    // says; texts and pieces are ended by a backslash and one more byte ("\\" is a backslash).
    std::uint8_t header[6] = {};
    const std::vector<std::uint8_t> given = input.ConsumeBytes<std::uint8_t>(sizeof header);
    std::copy(given.begin(), given.end(), header);
    const std::uint8_t operations = header[0];
    const std::uint8_t trouble = header[1];
    const std::uint8_t choices = header[5];

    // Mostly a port that opens, so that the fuzzer spends its time on the replies.
    line.open = trouble % 8 == 1   ? ScriptedLine::OpenOutcome::Missing
                : trouble % 8 == 2 ? ScriptedLine::OpenOutcome::SettingsRefused
                                   : ScriptedLine::OpenOutcome::Opens;
    line.writesBeforeFailure = trouble >= 0xF0 ? trouble - 0xF0 : -1;

    testing::FakeSetupWindow window;
    window.storedPort = 1;
    FillForm(input, header + 2, window);
    // Yes or No to each question, in order; the last bit picks the bare exchanges.
    for (int i = 0; i < 3; ++i)
        window.answers.push_back((choices >> i) & 1 ? MessageAnswer::No : MessageAnswer::Yes);
    const bool bareExchanges = (choices >> 7) & 1;

    while (input.remaining_bytes() > 0) line.pieces.push_back(input.ConsumeRandomLengthString(64));

    WatchedLine watched;
    SetupForm form(window, watched);
    line.onWrite = [&](std::string_view text) {
        Require(IsCommandLine(text), "only command lines go out");
        if (text == command::kSave)
            Require(bareExchanges || (watched.open() && watched.inFlight() == 1),
                    "SAVE goes out on the open port, after every earlier exchange ended");
    };

    if (bareExchanges) {
        RunExchanges(1 + operations % 6, trouble);
    } else {
        // Up to three operations, two bits each: Read, Send, Restore defaults, or none.
        for (int i = 0; i < 3; ++i) {
            switch ((operations >> (2 * i)) & 3) {
            case 0: form.ReadSettings(); break;
            case 1: form.SendSettings(); break;
            case 2: form.RestoreDefaults(); break;
            default: break;
            }
            Require(window.cursorDepth == 0, "the wait cursor ends with the operation");
            Require(!form.m_port.isOpen() && line.portsOpen == 0, "no port stays open");
            Require(watched.inFlight() == 0, "every exchange ended");
        }
    }
    Require(line.portsOpen == 0, "no port stays open");
    line.onWrite = nullptr;
    return 0;
}
