#include "serial/DeadlineIo.h"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zqv {
namespace {

using std::chrono::steady_clock;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

// Rounded up, so that a wait never ends before the deadline.
int MillisecondsUntil(Deadline deadline)
{
    const auto now = steady_clock::now();
    // Zero makes poll look once without waiting; a negative number would make it wait without end.
    // With 0.3 ms left the result is 1.
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

Wait WaitFor(int fd, short events, Deadline deadline, CancelToken cancel)
{
    pollfd watch[2] = {{fd, events, 0}, {cancel.fd(), POLLIN, 0}};
    const nfds_t count = cancel.fd() >= 0 ? 2 : 1;
    Wait wait;
    wait.ready = ::poll(watch, count, MillisecondsUntil(deadline));
    wait.revents = watch[0].revents;
    wait.cancelled = wait.ready > 0 && count == 2 && watch[1].revents != 0;
    return wait;
}

ReadOutcome ReadBefore(int fd, unsigned char* buffer, std::uint32_t wanted, Deadline deadline,
                       ReadUntil until, CancelToken cancel)
{
    ReadOutcome outcome;
    if (wanted == 0) return outcome;
    for (;;) {
        // A line that never stops sending never makes the read wait, so the wait alone would
        // never see the cancel: it is looked at before every read.
        if (cancel.raised()) {
            outcome.cancelled = true;
            return outcome;
        }
        // Read first and wait only when nothing is there: bytes already waiting cost one call.
        const ssize_t got = ::read(fd, buffer + outcome.count, wanted - outcome.count);
        if (got > 0) {
            outcome.count += static_cast<std::uint32_t>(got);
            if (outcome.count == wanted || until == ReadUntil::FirstBytes) return outcome;
            continue;
        }
        // With VMIN 1 an empty line gives EAGAIN; end of file means it hung up or went away.
        if (got == 0 || !WouldBlock(errno)) {
            outcome.failed = true;
            return outcome;
        }
        if (errno == EINTR) continue;
        if (steady_clock::now() >= deadline) return outcome;

        const Wait wait = WaitFor(fd, POLLIN, deadline, cancel);
        if (wait.ready < 0 && errno != EINTR) {
            outcome.failed = true;
            return outcome;
        }
        if (wait.cancelled) {
            outcome.cancelled = true;
            return outcome;
        }
        if (wait.ready > 0 && !(wait.revents & POLLIN) && (wait.revents & kGone)) {
            outcome.failed = true;
            return outcome;
        }
    }
}

WriteOutcome WriteBefore(int fd, const unsigned char* bytes, std::uint32_t count, Deadline deadline,
                         CancelToken cancel, Descriptor kind)
{
    std::uint32_t sent = 0;
    while (sent < count) {
        // Without MSG_NOSIGNAL, a send to a closed connection would raise SIGPIPE, which ends the
        // process by default.
        const ssize_t written = kind == Descriptor::Socket
                                    ? ::send(fd, bytes + sent, count - sent, MSG_NOSIGNAL)
                                    : ::write(fd, bytes + sent, count - sent);
        if (written > 0) {
            sent += static_cast<std::uint32_t>(written);
            continue;
        }
        if (written < 0 && !WouldBlock(errno)) return WriteOutcome::Refused;
        if (written < 0 && errno == EINTR) continue;

        // The output queue is full: wait for room until the deadline.
        const Wait wait = WaitFor(fd, POLLOUT, deadline, cancel);
        if (wait.ready < 0 && errno != EINTR) return WriteOutcome::Refused;
        if (wait.cancelled) return WriteOutcome::Cancelled;
        if (wait.ready > 0 && (wait.revents & kGone) && !(wait.revents & POLLOUT))
            return WriteOutcome::Refused;
        if (steady_clock::now() >= deadline)
            return WriteOutcome::Done;  // cut short by the time-out
    }
    return WriteOutcome::Done;
}

}  // namespace zqv
