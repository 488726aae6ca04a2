#include "serial/DeadlineIo.h"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace zqv {
namespace {

using std::chrono::steady_clock;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

// Rounded up, so that a wait never ends before the deadline.
int MillisecondsUntil(Deadline deadline)
{
    const auto now = steady_clock::now();
    if (deadline <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

ReadOutcome ReadBefore(int fd, unsigned char* buffer, std::uint32_t wanted, Deadline deadline,
                       ReadUntil until)
{
    ReadOutcome outcome;
    if (wanted == 0)
        return outcome;
    for (;;) {
        // Read first and wait only when nothing is there: bytes already waiting cost one call.
        const ssize_t got = ::read(fd, buffer + outcome.count, wanted - outcome.count);
        if (got > 0) {
            outcome.count += static_cast<std::uint32_t>(got);
            if (outcome.count == wanted || until == ReadUntil::FirstBytes)
                return outcome;
            continue;
        }
        // With VMIN 1 an empty line gives EAGAIN; end of file means it hung up or went away.
        if (got == 0 || !WouldBlock(errno)) {
            outcome.failed = true;
            return outcome;
        }
        if (errno == EINTR)
            continue;
        if (steady_clock::now() >= deadline)
            return outcome;

        pollfd watch{fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR) {
            outcome.failed = true;
            return outcome;
        }
        if (ready > 0 && !(watch.revents & POLLIN) && (watch.revents & kGone)) {
            outcome.failed = true;
            return outcome;
        }
    }
}

bool WriteBefore(int fd, const unsigned char* bytes, std::uint32_t count, Deadline deadline)
{
    std::uint32_t sent = 0;
    while (sent < count) {
        const ssize_t written = ::write(fd, bytes + sent, count - sent);
        if (written > 0) {
            sent += static_cast<std::uint32_t>(written);
            continue;
        }
        if (written < 0 && !WouldBlock(errno))
            return false;
        if (written < 0 && errno == EINTR)
            continue;

        // The output queue is full: wait for room until the deadline.
        pollfd watch{fd, POLLOUT, 0};
        const int ready = ::poll(&watch, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (watch.revents & kGone) && !(watch.revents & POLLOUT))
            return false;
        if (steady_clock::now() >= deadline)
            return true;  // cut short by the time-out
    }
    return true;
}

}  // namespace zqv
