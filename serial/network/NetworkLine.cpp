#include "serial/network/NetworkLine.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace zqv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using telnet::ComPort;

// A raw server that will not serve this client says so and closes at once; one that serves
// it says nothing. This is how long the open listens for the first.
constexpr int kTurnAwayMs = 100;
// What a turned-away client is told is kept only this far.
constexpr std::size_t kLongestRefusal = 256;

// COM-PORT-OPTION values: no parity, one stop bit, no flow control, purge both directions.
constexpr char kNoParity = 1;
constexpr char kOneStopBit = 1;
constexpr char kNoFlowControl = 1;
constexpr char kPurgeBoth = 3;
constexpr char kDataBits = 8;

unsigned char Answer(ComPort command)
{
    return static_cast<unsigned char>(static_cast<unsigned char>(command) + telnet::kAnswerOffset);
}

std::string BigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

void Fail(OpenFailure& failure, OpenError error, int systemError = 0)
{
    failure.error = error;
    failure.systemError = systemError;
}

// A server that serves one client at a time takes the next one only once it has closed this
// one; an abrupt close would leave the next open, often this program's own a moment later,
// turned away as "in use". So a close waits (bounded) for the server's, but on a thread of its
// own, so that the operation that used the connection ends at once (some servers take seconds
// to let a client go); the next open of the same address waits for it instead.
class PendingCloses {
public:
    void Begin(const std::string& address)
    {
        const std::lock_guard lock(m_mutex);
        ++m_pending[address];
    }
    void End(const std::string& address)
    {
        const std::lock_guard lock(m_mutex);
        if (--m_pending[address] == 0) m_pending.erase(address);
        m_ended.notify_all();
    }
    void WaitFor(const std::string& address, Deadline deadline)
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait_until(lock, deadline, [&] { return !m_pending.contains(address); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::map<std::string, int> m_pending;
};

// Never destroyed: a close may still run while the program ends.
PendingCloses& Closing()
{
    static auto* closing = new PendingCloses;
    return *closing;
}

}  // namespace

NetworkLine::~NetworkLine()
{
    Close();
}

void NetworkLine::Close()
{
    if (m_socket != kNoSocket) {
        const auto close = [socket = m_socket, address = m_address] {
            CloseSocket(socket, steady_clock::now() + milliseconds(kAnswerMs));
            Closing().End(address);
        };
        Closing().Begin(m_address);
        try {
            std::thread(close).detach();
        } catch (const std::system_error&) {
            close();  // no thread to be had: the close waits here
        }
    }
    m_socket = kNoSocket;
    m_reader = {};
    m_settled = false;
    m_broken = false;
    m_resumed = false;
    m_written = false;
}

NetworkLine::Opening NetworkLine::Open(const std::string& text, std::uint32_t baud,
                                       CancelToken cancel, OpenFailure& failure)
{
    Close();
    Closing().WaitFor(text, steady_clock::now() + milliseconds(kAnswerMs));
    failure.error = OpenError::None;
    m_address = text;
    m_baud = baud;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(text);
    if (!address) {
        Fail(failure, OpenError::Unusable, EINVAL);
        return Opening::Failed;
    }
    if (!Connect(*address, cancel, failure)) return Opening::Failed;
    m_telnet = address->scheme == NetworkScheme::Rfc2217;
    const Opening opening = m_telnet ? SetLine(baud, cancel, failure) : Settle(cancel, failure);
    if (opening == Opening::Failed) Close();
    m_settled = opening == Opening::Opened;
    return opening;
}

NetworkLine::Opening NetworkLine::Resume(CancelToken cancel, OpenFailure& failure)
{
    failure.error = OpenError::None;
    if (!reusable()) {
        Fail(failure, OpenError::ServerClosed);
        Close();
        return Opening::Failed;
    }
    const Opening opening = Purge(cancel, failure);
    if (opening == Opening::Failed) Close();
    m_resumed = opening != Opening::Failed;
    m_written = false;
    return opening;
}

NetworkLine::Opening NetworkLine::Purge(CancelToken cancel, OpenFailure& failure)
{
    const Deadline deadline = steady_clock::now() + milliseconds(kAnswerMs);
    bool gone = false;
    bool cancelled = false;
    if (m_telnet) {
        m_reader.ForgetComPortValues();
        const std::string purge = ComPortCommand(ComPort::PurgeData, {&kPurgeBoth, 1});
        SendBefore(m_socket, reinterpret_cast<const unsigned char*>(purge.data()),
                   static_cast<std::uint32_t>(purge.size()), deadline, cancel);
        // Everything up to the server's answer came before the purge. A server that does not
        // answer in time is not waited for further: what came until then is dropped the same.
        while (!m_reader.comPortValue(Answer(ComPort::PurgeData)) && !gone && !cancelled &&
               steady_clock::now() < deadline) {
            gone = !Pump(deadline, cancel, &cancelled) && !cancelled;
            m_reader.data().clear();
        }
        m_reader.ForgetComPortValues();
    } else {
        // A raw connection has only what is already there to drop.
        for (;;) {
            unsigned char chunk[4096];
            const ReadOutcome got = ReceiveBefore(
                m_socket, chunk, sizeof chunk, steady_clock::now(), ReadUntil::FirstBytes, cancel);
            gone = got.failed;
            cancelled = got.cancelled;
            if (gone || cancelled || got.count < sizeof chunk || steady_clock::now() >= deadline)
                break;
        }
    }
    m_reader.data().clear();
    if (gone) return TurnedAway({}, failure);
    if (cancelled) {
        Fail(failure, OpenError::Unusable, ECANCELED);
        return Opening::Failed;
    }
    return Opening::Opened;
}

bool NetworkLine::Connect(const NetworkAddress& address, CancelToken cancel, OpenFailure& failure)
{
    // Every address the name has, in the resolver's order, within one bound: "localhost"
    // may be tried on ::1 first while the server listens on 127.0.0.1 only.
    const Connection connection =
        ConnectSocket(address, milliseconds(kResolveMs), milliseconds(kConnectMs), cancel);
    if (connection.socket == kNoSocket) {
        Fail(failure, connection.error, connection.systemError);
        return false;
    }
    m_socket = connection.socket;
    return true;
}

NetworkLine::Opening NetworkLine::TurnedAway(const std::string& said, OpenFailure& failure)
{
    // A server that serves one client at a time tells the next one that the port is in use.
    if (said.find("in use") != std::string::npos)
        Fail(failure, OpenError::Busy, EBUSY);
    else
        Fail(failure, OpenError::ServerClosed);
    return Opening::Failed;
}

NetworkLine::Opening NetworkLine::Settle(CancelToken cancel, OpenFailure& failure)
{
    // What comes before the client has said anything is either the server turning it away or
    // what the device sent before this open; the latter is never read, as a purge drops it.
    const Deadline deadline = steady_clock::now() + milliseconds(kTurnAwayMs);
    std::string said;
    unsigned char chunk[256];
    for (;;) {
        const ReadOutcome got =
            ReceiveBefore(m_socket, chunk, sizeof chunk, deadline, ReadUntil::FirstBytes, cancel);
        said.append(reinterpret_cast<const char*>(chunk), got.count);
        if (said.size() > kLongestRefusal) said.erase(0, said.size() - kLongestRefusal);
        if (got.cancelled) {
            Fail(failure, OpenError::Unusable, ECANCELED);
            return Opening::Failed;
        }
        if (got.failed) return TurnedAway(said, failure);
        if (got.count == 0 || steady_clock::now() >= deadline) return Opening::Opened;
    }
}

bool NetworkLine::Pump(Deadline deadline, CancelToken cancel, bool* cancelled)
{
    unsigned char chunk[4096];
    const ReadOutcome got =
        ReceiveBefore(m_socket, chunk, sizeof chunk, deadline, ReadUntil::FirstBytes, cancel);
    m_reader.Take({reinterpret_cast<const char*>(chunk), got.count});
    if (const std::string replies = m_reader.TakeReplies(); !replies.empty()) {
        // Replies are a few bytes on an idle connection: they go out within the same bound.
        SendBefore(m_socket, reinterpret_cast<const unsigned char*>(replies.data()),
                   static_cast<std::uint32_t>(replies.size()), deadline, cancel);
    }
    if (cancelled) *cancelled = got.cancelled;
    return !got.failed && !got.cancelled;
}

NetworkLine::Opening NetworkLine::SetLine(std::uint32_t baud, CancelToken cancel,
                                          OpenFailure& failure)
{
    // The server answers in an order of its own (ser2net answers the purge first), so the
    // open waits for every answer it checks. The flow control is not among them: some
    // servers never answer it (ser2net on some pseudo-terminals).
    // The line settings in the order they go out, each with the value asked of the server.
    struct Setting {
        ComPort command;
        std::string value;
    };
    const Setting line[] = {{ComPort::SetBaudRate, BigEndian(baud)},
                            {ComPort::SetDataSize, {&kDataBits, 1}},
                            {ComPort::SetParity, {&kNoParity, 1}},
                            {ComPort::SetStopSize, {&kOneStopBit, 1}}};
    std::string commands =
        m_reader.OfferComPort() + ComPortCommand(ComPort::SetControl, {&kNoFlowControl, 1});
    for (const Setting& setting : line) commands += ComPortCommand(setting.command, setting.value);
    commands += ComPortCommand(ComPort::PurgeData, {&kPurgeBoth, 1});
    const Deadline deadline = steady_clock::now() + milliseconds(kAnswerMs);
    SendBefore(m_socket, reinterpret_cast<const unsigned char*>(commands.data()),
               static_cast<std::uint32_t>(commands.size()), deadline, cancel);

    const auto answered = [&] {
        return m_reader.comPortValue(Answer(ComPort::PurgeData)) &&
               std::ranges::all_of(line, [&](const Setting& setting) {
                   return m_reader.comPortValue(Answer(setting.command)) != nullptr;
               });
    };
    while (!answered() && steady_clock::now() < deadline) {
        bool cancelled = false;
        const bool open = Pump(deadline, cancel, &cancelled);
        // What the device sends before the purge is never read: only the front, where a
        // turned-away client is told why, is kept, however much comes during the open.
        if (m_reader.data().size() > kLongestRefusal) m_reader.data().resize(kLongestRefusal);
        if (open) continue;
        if (!cancelled) return TurnedAway(m_reader.data(), failure);
        Fail(failure, OpenError::Unusable, ECANCELED);
        return Opening::Failed;
    }

    // A server that answered none of them does not speak the COM-PORT-OPTION (a raw TCP port,
    // most likely): its bytes would reach the device as line data, and ours the server's.
    const bool heard = m_reader.comPortValue(Answer(ComPort::PurgeData)) ||
                       std::ranges::any_of(line, [&](const Setting& setting) {
                           return m_reader.comPortValue(Answer(setting.command)) != nullptr;
                       });
    if (!heard) {
        Fail(failure, OpenError::NotRfc2217);
        return Opening::Failed;
    }

    // An answer that differs from what was asked is a refusal; a missing one is given up.
    const bool refused = std::ranges::any_of(line, [&](const Setting& setting) {
        const std::string* answer = m_reader.comPortValue(Answer(setting.command));
        return answer && *answer != setting.value;
    });
    m_reader.data().clear();  // what the device sent before the purge is never read
    m_reader.ForgetComPortValues();
    if (refused) {
        Fail(failure, OpenError::LineRefused);
        return Opening::LineRefused;
    }
    return Opening::Opened;
}

ReadOutcome NetworkLine::Read(unsigned char* buffer, std::uint32_t wanted, Deadline deadline,
                              ReadUntil until, CancelToken cancel)
{
    if (!m_telnet) {
        const ReadOutcome outcome =
            ReceiveBefore(m_socket, buffer, wanted, deadline, until, cancel);
        m_broken = m_broken || outcome.failed;
        return outcome;
    }

    ReadOutcome outcome;
    if (wanted == 0) return outcome;
    // Bytes already taken in are handed out without a call to the socket, which would have
    // looked at the cancel: a server that keeps sending must not keep the reads from it.
    if (cancel.raised()) {
        outcome.cancelled = true;
        return outcome;
    }
    for (bool ended = false;;) {
        std::string& data = m_reader.data();
        const auto taken =
            static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), wanted - outcome.count));
        std::copy_n(data.begin(), taken, buffer + outcome.count);
        data.erase(0, taken);
        outcome.count += taken;
        // Bytes that came with a close are still the caller's.
        if (ended || outcome.count == wanted ||
            (until == ReadUntil::FirstBytes && outcome.count > 0))
            return outcome;
        if (!Pump(deadline, cancel, &outcome.cancelled)) {
            outcome.failed = !outcome.cancelled;
            m_broken = m_broken || outcome.failed;
            ended = true;
            continue;
        }
        m_reader.ForgetComPortValues();  // the server's notifications matter only at the open
        // Looks at the socket once even when the deadline has passed, as a local read does.
        ended = m_reader.data().empty() && steady_clock::now() >= deadline;
    }
}

WriteOutcome NetworkLine::Write(const unsigned char* bytes, std::uint32_t count, Deadline deadline,
                                CancelToken cancel)
{
    m_written = true;
    const std::string escaped =
        m_telnet ? TelnetEscaped({reinterpret_cast<const char*>(bytes), count}) : std::string();
    const WriteOutcome written =
        m_telnet ? SendBefore(m_socket, reinterpret_cast<const unsigned char*>(escaped.data()),
                              static_cast<std::uint32_t>(escaped.size()), deadline, cancel)
                 : SendBefore(m_socket, bytes, count, deadline, cancel);
    m_broken = m_broken || written == WriteOutcome::Refused;
    return written;
}

}  // namespace zqv
