#include "protocol/Exchange.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "serial/CommPort.h"

namespace zqv {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kProbeReadTimeoutMs = 2000;
constexpr char kProbeQuestion[] = "?\r?\r";
constexpr std::string_view kProbeAnswerEnd = "OK\r\n";
constexpr std::uint32_t kProbeAnswerBytes = 12;
constexpr std::string_view kAcknowledgement = "OK";
constexpr std::string_view kErrorPrefix = "ERR";

struct ExchangeClock {
    int deadlineMs = kExchangeDeadlineMs;
    Clock::time_point written = Clock::now();
    bool expired() const { return Clock::now() - written > std::chrono::milliseconds(deadlineMs); }
};

// How often a reply that keeps coming looks at the cancel, besides at the end of each line:
// the byte reader looks too, but a reply must not depend on every reader doing so.
constexpr auto kCancelLookInterval = std::chrono::milliseconds(10);

// One line of reply, a byte at a time: it ends once both a carriage return and a line feed
// have come, in either order, and holds every other byte. False when a read fails, the
// exchange's deadline has passed (even if the byte just read completed the line), the cancel
// the port watches is raised, or the line has grown longer than any reply can be.
bool ReadReplyLine(CommPort& port, const ExchangeClock& clock, std::string& line)
{
    line.clear();
    bool carriageReturn = false;
    bool lineFeed = false;
    const CancelToken cancel = port.cancelWatched();
    Clock::time_point cancelLooked = Clock::now();
    for (;;) {
        char byte = 0;
        std::uint32_t count = 1;
        if (port.ReadCommPort(&byte, &count) != 0) return false;
        if (count == 0)
            std::this_thread::yield();  // the read itself already waited
        else if (byte == '\r')
            carriageReturn = true;
        else if (byte == '\n')
            lineFeed = true;
        else if (line.size() == kLongestReplyLine)
            return false;
        else
            line.push_back(byte);
        if (clock.expired()) return false;
        const bool ended = carriageReturn && lineFeed;
        if (ended || Clock::now() - cancelLooked >= kCancelLookInterval) {
            if (cancel.raised()) return false;
            cancelLooked = Clock::now();
        }
        if (ended) return true;
    }
}

bool IsErrorLine(std::string_view line)
{
    return line.starts_with(kErrorPrefix);
}

// Readies the port for the next command: false when its line is lost, and nothing may be
// written. A reply that came late, after its own exchange had given up on it, is dropped
// here, so that it cannot answer this command (a late "OK" would acknowledge a SAVE).
bool ClearedForCommand(CommPort& port)
{
    if (port.lineLost()) return false;
    port.DiscardInput();
    return !port.lineLost();
}

bool Write(CommPort& port, std::string_view command)
{
    return ClearedForCommand(port) &&
           port.WriteCommPort(command.data(), static_cast<std::uint32_t>(command.size())) == 0;
}

}  // namespace

bool ProbeFlowmeter(int portNumber, std::uint32_t baud, OpenFailure* failure, CancelToken cancel,
                    std::weak_ptr<PortSharing> session)
{
    CommPort port(portNumber, baud);
    port.WatchCancel(cancel);
    port.ShareWithin(std::move(session));
    const int opened = port.OpenCommPort(kProbeReadTimeoutMs, true);
    if (failure) *failure = port.openFailure();
    if (opened != 0) return true;
    if (port.WriteCommPort(kProbeQuestion, sizeof kProbeQuestion - 1) != 0) return true;

    char answer[20] = {};
    // Whether all 12 bytes came does not matter: what did come is judged.
    port.ReadCommPortQuiet(answer, kProbeAnswerBytes);
    std::string_view text(answer, ::strnlen(answer, kProbeAnswerBytes));
    if (text.size() > kProbeAnswerEnd.size())
        text.remove_prefix(text.size() - kProbeAnswerEnd.size());
    return text != kProbeAnswerEnd;
}

CommandReply ExchangeCommand(CommPort& port, std::string_view command, int deadlineMs,
                             std::string* errorLine)
{
    if (errorLine) errorLine->clear();
    if (!Write(port, command)) return CommandReply::Unclear;
    const ExchangeClock clock{deadlineMs};
    std::string line;
    if (!ReadReplyLine(port, clock, line)) return CommandReply::Unclear;
    if (line == kAcknowledgement) return CommandReply::Acknowledged;
    if (!IsErrorLine(line)) return CommandReply::Unclear;
    if (errorLine) *errorLine = std::move(line);
    return CommandReply::Refused;
}

bool SendCommand(CommPort& port, std::string_view command, int deadlineMs)
{
    return ExchangeCommand(port, command, deadlineMs) != CommandReply::Acknowledged;
}

bool QueryCommand(CommPort& port, std::string_view command, std::string& reply,
                  std::string* errorLine)
{
    reply.clear();
    if (!Write(port, command)) return true;
    const ExchangeClock clock;
    bool acknowledged = false;
    std::optional<std::string> value;
    std::string line;
    // The instrument sends "OK" and then the value line; the value line before its "OK" is the
    // same answer, and "OK" itself is never the value. An error line refuses the query
    // wherever it comes. A second "OK" or a second value line leaves open which line answers
    // this query (one may be left from another): no value is taken from such a reply.
    while (!(acknowledged && value)) {
        if (!ReadReplyLine(port, clock, line)) return true;
        if (IsErrorLine(line)) {
            if (errorLine) *errorLine = std::move(line);
            return true;
        }
        if (line == kAcknowledgement) {
            if (acknowledged) return true;
            acknowledged = true;
        } else {
            if (value) return true;
            value = std::move(line);
        }
    }
    reply = std::move(*value);
    return false;
}

}  // namespace zqv
