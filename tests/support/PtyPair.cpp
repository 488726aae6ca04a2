/*
 * Makes a pseudo-terminal pair and plays its far end through non-blocking reads and writes that
 * wait in poll. The constructor opens both sides; send, receive and flood work on the far
 * descriptor, which hangUp closes and sets to -1. AnswerAfterReceiving runs receive and then send
 * on another thread and holds the pair by reference, so the pair must outlive that work.
 */
#include "tests/support/PtyPair.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zqv::testing {
namespace {

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

PtyPair::PtyPair()
{
    m_farEnd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_farEnd < 0) Fail("posix_openpt");
    char name[128];
    // A constructor that throws gets no destructor call, so this path and the next close the far
    // end themselves.
    if (::grantpt(m_farEnd) != 0 || ::unlockpt(m_farEnd) != 0 ||
        ::ptsname_r(m_farEnd, name, sizeof name) != 0) {
        ::close(m_farEnd);
        Fail("pseudo-terminal set-up");
    }
    m_devicePath = name;
    m_deviceSide = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_deviceSide < 0) {
        ::close(m_farEnd);
        Fail("open device side");
    }
    // No echo and no line editing, so that bytes sent before the port opens stay as they are.
    termios t{};
    ::tcgetattr(m_deviceSide, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_deviceSide, TCSANOW, &t);
}

PtyPair::~PtyPair()
{
    hangUp();
    ::close(m_deviceSide);
}

void PtyPair::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_farEnd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EINTR) {
            // The device side's buffer is full: wait for room, then retry. No overall limit
            // applies, so a long send needs a reader.
            pollfd watch{m_farEnd, POLLOUT, 0};
            ::poll(&watch, 1, 100);
        } else {
            Fail("send");
        }
    }
}

std::string PtyPair::receive(std::size_t count, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::string received;
    while (received.size() < count) {
        // Rounded up, so that a remaining 0.4 ms polls for 1 ms instead of counting as 0 and
        // ending the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd watch{m_farEnd, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        // Never reads past `count`: for 300 bytes it asks for 256, then at most 44, and later
        // bytes stay for the next call.
        const ssize_t got =
            ::read(m_farEnd, buffer, std::min(sizeof buffer, count - received.size()));
        if (got > 0)
            received.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return received;
}

void PtyPair::flood(std::string_view piece, const std::atomic<bool>& stop)
{
    // Whole pieces one after the other, a write cut short going on where it stopped.
    const std::string pieces = [&] {
        // `piece` must not be empty, or this never ends. A 3-byte piece gives 1366 copies, 4098
        // bytes.
        std::string many;
        while (many.size() < 4096) many += piece;
        return many;
    }();
    std::size_t at = 0;
    while (!stop) {
        const ssize_t written = ::write(m_farEnd, pieces.data() + at, pieces.size() - at);
        if (written > 0) {
            // Wraps to 0 after the last byte, so a write always has something to send.
            at = (at + static_cast<std::size_t>(written)) % pieces.size();
        } else if (errno == EAGAIN || errno == EINTR) {
            pollfd watch{m_farEnd, POLLOUT, 0};
            ::poll(&watch, 1, 1);
        } else {
            return;  // hung up
        }
    }
}

void PtyPair::hangUp()
{
    if (m_farEnd >= 0) ::close(m_farEnd);
    m_farEnd = -1;
}

std::future<std::string> AnswerAfterReceiving(PtyPair& pty, std::size_t expected,
                                              std::vector<Chunk> chunks,
                                              std::chrono::milliseconds wait)
{
    // Chunks go out even if the wait ran out first; an exception from send reaches the caller
    // through the future.
    return std::async(std::launch::async, [&pty, expected, chunks = std::move(chunks), wait] {
        std::string received = pty.receive(expected, wait);
        for (const Chunk& chunk : chunks) {
            std::this_thread::sleep_for(chunk.after);
            pty.send(chunk.bytes);
        }
        return received;
    });
}

}  // namespace zqv::testing
