#include "sim/PtyFlowmeter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "sim/ReplyFormat.h"

namespace zqv::sim {
namespace {

using Clock = std::chrono::steady_clock;

// 38400 baud with a start and a stop bit: 10 bits, 260.4 us a byte.
constexpr auto kByteTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / 38400);
constexpr auto kSplitGap = std::chrono::milliseconds(2);
constexpr std::size_t kPacedChunk = 16;    // bytes written at once when pacing
constexpr std::size_t kLongestLine = 256;  // a longer command is kept cut and refused
// Line noise: high bytes, a stray XOFF, nothing an instrument would answer.
const std::string kGarbageLine = "\x7f#\x13\xfe~";

std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct PtyFlowmeter::Impl {
    explicit Impl(Options options);
    ~Impl();

    bool Open();
    void Serve();
    void HandleLine(const std::string& line, bool tooLong, Clock::time_point completedAt);
    bool Send(std::string_view bytes, bool split, bool pace);
    bool WriteAll(std::string_view bytes);
    bool WaitUntil(Clock::time_point when);
    void Wake();
    void CloseLine();
    bool Interrupted() const { return stopping || hangUpRequested; }

    const Options options;
    std::string path;
    std::string failure;

    // Owned by the serving thread once it runs (and by the destructor after the join).
    int master = -1;
    int slave = -1;  // kept open so the program opening and closing its side causes no hang-up
    int wakeFd = -1;
    Clock::time_point transmitClock{};

    std::atomic<bool> stopping{false};
    std::atomic<bool> hangUpRequested{false};

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable lineClosedChanged;
    Flowmeter meter;
    Faults faults;
    std::string transcript;
    int commandsSinceFaults = 0;
    bool silent = false;
    bool lineClosed = false;

    std::thread thread;
};

PtyFlowmeter::Impl::Impl(Options opts) : options(opts), meter(opts.model), faults(opts.faults)
{
    if (!Open()) {
        CloseIfOpen(master);
        CloseIfOpen(slave);
        CloseIfOpen(wakeFd);
        path.clear();
        lineClosed = true;
        return;
    }
    thread = std::thread([this] { Serve(); });
}

PtyFlowmeter::Impl::~Impl()
{
    stopping = true;
    if (thread.joinable()) {
        Wake();
        thread.join();
    }
    CloseIfOpen(master);
    CloseIfOpen(slave);
    CloseIfOpen(wakeFd);
}

bool PtyFlowmeter::Impl::Open()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return failure = ErrnoText("posix_openpt"), false;
    if (::grantpt(master) != 0) return failure = ErrnoText("grantpt"), false;
    if (::unlockpt(master) != 0) return failure = ErrnoText("unlockpt"), false;
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) return failure = ErrnoText("ptsname"), false;
    path = name;

    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return failure = ErrnoText("open"), false;
    // Raw from the start: no echo or line discipline may touch the bytes before the
    // program sets its own line settings.
    termios settings{};
    if (::tcgetattr(slave, &settings) != 0) return failure = ErrnoText("tcgetattr"), false;
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B38400);
    if (::tcsetattr(slave, TCSANOW, &settings) != 0) return failure = ErrnoText("tcsetattr"), false;

    // Non-blocking, so that a program that never reads cannot wedge the thread in write().
    const int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        return failure = ErrnoText("fcntl"), false;
    }
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return failure = ErrnoText("eventfd"), false;
    return true;
}

void PtyFlowmeter::Impl::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
}

void PtyFlowmeter::Impl::CloseLine()
{
    // Closing the master is the hang-up: the device node goes, and the program's side reads
    // end of file. The slave stays open until the simulator ends, which keeps the terminal's
    // number taken: another simulator started meanwhile cannot be given the same path, so a
    // program that tries the old path again finds no device rather than someone else's.
    CloseIfOpen(master);
    hangUpRequested = false;
    std::lock_guard lock(mutex);
    lineClosed = true;
    lineClosedChanged.notify_all();
}

void PtyFlowmeter::Impl::Serve()
{
    std::string line;
    bool lineTooLong = false;
    Clock::time_point receiveClock{};
    char buffer[256];

    while (!stopping) {
        if (hangUpRequested && master >= 0) CloseLine();  // asked for by a hang-up fault
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {master, POLLIN, 0}};
        const int count = ::poll(fds, master >= 0 ? 2 : 1, -1);
        if (count < 0) {
            if (errno == EINTR) continue;
            CloseLine();  // nothing more can be served; a waiting hangUp() must not hang
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t drained = 0;
            [[maybe_unused]] auto got = ::read(wakeFd, &drained, sizeof drained);
            if (stopping) break;
            if (hangUpRequested) CloseLine();
            continue;
        }
        if (master < 0 || fds[1].revents == 0) continue;

        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) {  // the line is gone; poll would only report it again
            CloseLine();
            continue;
        }
        const auto arrived = Clock::now();
        {
            std::lock_guard lock(mutex);
            transcript.append(buffer, static_cast<std::size_t>(got));
        }
        for (ssize_t i = 0; i < got && master >= 0 && !Interrupted(); ++i) {
            // Each byte takes its wire time, after the one before it.
            receiveClock = std::max(receiveClock, arrived) + kByteTime;
            const char byte = buffer[i];
            if (byte == '\n') continue;
            if (byte != '\r') {
                if (line.size() < kLongestLine)
                    line += byte;
                else
                    lineTooLong = true;
                continue;
            }
            HandleLine(line, lineTooLong, receiveClock);
            line.clear();
            lineTooLong = false;
        }
    }
}

void PtyFlowmeter::Impl::HandleLine(const std::string& line, bool tooLong,
                                    Clock::time_point completedAt)
{
    if (line.empty()) return;
    const bool probe = line == "?";
    std::string reply;
    Faults shaping;
    {
        std::lock_guard lock(mutex);
        const OneFault here = !probe && commandsSinceFaults == faults.oneFaultAtCommand
                                  ? faults.oneFault
                                  : OneFault::None;
        if (here == OneFault::HangUp) hangUpRequested = true;
        if (!probe) {
            if (faults.hangUpAfterCommands >= 0 &&
                commandsSinceFaults >= faults.hangUpAfterCommands) {
                hangUpRequested = true;
            } else if (faults.silentAfterCommands >= 0 &&
                       commandsSinceFaults >= faults.silentAfterCommands) {
                silent = true;
            }
            ++commandsSinceFaults;
        }
        if (hangUpRequested || silent || here == OneFault::Silence) return;
        shaping = faults;
        shaping.splitReplies = faults.splitReplies || here == OneFault::ByteByByte;
        if (here == OneFault::ErrorLine) {
            reply = FormatReply({std::string(error::kRefused)}, shaping);
        } else if (here == OneFault::Garbage) {
            reply = JoinReplyLines({kGarbageLine});
        } else if (probe) {
            reply = meter.ProbeAnswer(options.twelveByteProbeAnswer);
        } else if (tooLong) {
            // Answered as malformed: the cut text could look like a valid command.
            reply = FormatReply({std::string(error::kMalformed)}, shaping);
        } else {
            reply = FormatReply(meter.Answer(line), shaping);
        }
    }
    if (options.paceAtLineSpeed && !WaitUntil(completedAt)) return;
    if (!probe && shaping.replyDelayMs > 0 &&
        !WaitUntil(Clock::now() + std::chrono::milliseconds(shaping.replyDelayMs))) {
        return;
    }
    Send(reply, shaping.splitReplies, options.paceAtLineSpeed);
}

bool PtyFlowmeter::Impl::Send(std::string_view bytes, bool split, bool pace)
{
    const std::size_t chunkSize = split ? 1 : pace ? kPacedChunk : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
        const auto chunk = bytes.substr(at, chunkSize);
        if (pace) {
            // Measured against the clock, not slept per chunk, so errors do not add up.
            transmitClock = std::max(transmitClock, Clock::now()) +
                            kByteTime * static_cast<Clock::rep>(chunk.size());
            if (!WaitUntil(transmitClock)) return false;
        }
        if (!WriteAll(chunk)) return false;
        if (split && at + chunkSize < bytes.size() && !WaitUntil(Clock::now() + kSplitGap)) {
            return false;
        }
    }
    return true;
}

bool PtyFlowmeter::Impl::WriteAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(master, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN) return false;
        // The program's input queue is full: wait for room, or for a stop.
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {master, POLLOUT, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[0].revents & POLLIN) return false;
    }
    return true;
}

// Sleeps until `when`; false if a stop or hang-up came first.
bool PtyFlowmeter::Impl::WaitUntil(Clock::time_point when)
{
    for (;;) {
        if (Interrupted()) return false;
        const auto left = when - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(nanoseconds.count())};
        pollfd wake{wakeFd, POLLIN, 0};
        const int ready = ::ppoll(&wake, 1, &timeout, nullptr);
        if (ready > 0) return false;  // left unread for the serving loop
    }
}

PtyFlowmeter::PtyFlowmeter(Options options) : m_impl(std::make_unique<Impl>(options)) {}

PtyFlowmeter::~PtyFlowmeter() = default;

const std::string& PtyFlowmeter::devicePath() const
{
    return m_impl->path;
}

const std::string& PtyFlowmeter::failure() const
{
    return m_impl->failure;
}

std::string PtyFlowmeter::transcript() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->transcript;
}

void PtyFlowmeter::clearTranscript()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->transcript.clear();
}

std::string PtyFlowmeter::takeTranscript()
{
    std::lock_guard lock(m_impl->mutex);
    return std::exchange(m_impl->transcript, {});
}

Settings PtyFlowmeter::current() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->meter.current;
}

Settings PtyFlowmeter::saved() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->meter.saved;
}

void PtyFlowmeter::setCurrent(const Settings& settings)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->meter.current = settings;
}

void PtyFlowmeter::setIdentity(const Identity& identity)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->meter.identity = identity;
}

void PtyFlowmeter::refuse(const std::string& mnemonic)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->meter.refused.insert(mnemonic);
}

void PtyFlowmeter::setRefusalLine(const std::string& line)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->meter.refusalLine = line;
}

void PtyFlowmeter::setFaults(const Faults& faults)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults = faults;
    m_impl->commandsSinceFaults = 0;
    m_impl->silent = false;
}

void PtyFlowmeter::hangUp()
{
    std::unique_lock lock(m_impl->mutex);
    if (m_impl->lineClosed) return;
    m_impl->hangUpRequested = true;
    m_impl->Wake();
    m_impl->lineClosedChanged.wait(lock, [this] { return m_impl->lineClosed; });
}

}  // namespace zqv::sim
