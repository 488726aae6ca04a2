// The network port's sockets on Windows. Winsock cannot wait on a cancel token (a flag
// here, see CancelSignal_win.cpp), so each wait is cut into short slices that look at the
// flag between them: a cancel still ends a wait well within 100 ms.
#include "serial/network/NetworkSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace zqv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The longest a wait goes without looking at the cancel flag, so a cancel is noticed about 20 ms
// late at worst.
constexpr int kSliceMs = 20;

void StartWinsock()
{
    // Runs once per process, whichever thread comes first. HostAddresses and ConnectSocket call
    // this before anything else; the other functions work on a socket that ConnectSocket made.
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

SOCKET Native(SocketHandle socket)
{
    // SOCKET is unsigned and as wide as a pointer, so the cast loses nothing either way, and
    // INVALID_SOCKET corresponds to kNoSocket (-1).
    return static_cast<SOCKET>(socket);
}

enum class Waited { Ready, TimedOut, Cancelled, Failed };

// Waits for the events, the deadline or the cancel; looks once even when the deadline has
// passed.
Waited WaitFor(SOCKET socket, SHORT events, Deadline deadline, CancelToken cancel,
               SHORT* revents = nullptr)
{
    for (;;) {
        // Looked at before the poll, so a raised cancel wins over a socket that is ready as well.
        if (cancel.raised()) return Waited::Cancelled;
        // Rounded up, so that a remainder under a millisecond still waits instead of counting as
        // time out.
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now()).count();
        WSAPOLLFD watch{socket, events, 0};
        const int ready =
            ::WSAPoll(&watch, 1, static_cast<INT>(std::clamp<long long>(left, 0, kSliceMs)));
        if (ready == SOCKET_ERROR) return Waited::Failed;
        if (ready > 0) {
            // Ready also covers a socket with only an error or hang-up flag; the caller learns
            // which from these flags or from its next call on the socket.
            if (revents) *revents = watch.revents;
            return Waited::Ready;
        }
        // The poll just made covered all that was left. With 50 ms to go the slices are 20, 20 and
        // 10 ms, and the third ends here.
        if (left <= kSliceMs) return Waited::TimedOut;
    }
}

bool WouldBlock()
{
    // Reads the thread's last Winsock error, so it has to be called straight after the failed
    // call, before another one replaces it.
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

// One look-up, shared by the thread that makes it and the connect that waits for it: whichever
// lets go last frees what was found.
struct Lookup {
    ~Lookup()
    {
        if (found) ::freeaddrinfo(found);
    }
    std::mutex mutex;  // over the rest
    std::condition_variable ended;
    // Tells an ended look-up from a running one: code starts at 0, which also means success, and a
    // condition variable can wake without a notification.
    bool done = false;
    int code = 0;  // getaddrinfo()'s result
    addrinfo* found = nullptr;
};

struct Resolved {
    // Owns the address list, so it must be kept for as long as the list is being walked.
    std::shared_ptr<Lookup> lookup;  // null unless the name resolved
    OpenError error = OpenError::None;
    int systemError = 0;
};

Resolved Resolve(const NetworkAddress& address, Deadline deadline, CancelToken cancel)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        // The detached thread can outlive the caller, so it holds copies of host and port and its
        // own share of the look-up, never a reference to address.
        std::thread([lookup, host = address.host, port = address.port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* found = nullptr;
            const HostResolver resolver = CurrentHostResolver();
            int code = resolver ? resolver(host.c_str(), port.c_str(), &hints, &found)
                                : ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
            // Only the system's resolver leaves its error in Winsock; the code from a resolver put
            // in its place is used as returned.
            if (code != 0 && !resolver) code = ::WSAGetLastError();
            // Locked only after the blocking look-up, since the waiting side needs the mutex to
            // check the cancel and the deadline.
            const std::lock_guard lock(lookup->mutex);
            lookup->done = true;
            lookup->code = code;
            lookup->found = found;
            lookup->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {nullptr, OpenError::Unusable, EAGAIN};
    }
    // Declared after lookup and so destroyed before it: an early return unlocks the mutex before
    // letting go of the share that may be the last.
    std::unique_lock lock(lookup->mutex);
    // The cancel is a flag here: the wait looks at it between slices.
    while (!lookup->done) {
        if (cancel.raised()) return {nullptr, OpenError::Unusable, ECANCELED};
        if (steady_clock::now() >= deadline) return {nullptr, OpenError::HostSlow, ETIMEDOUT};
        // Releases the mutex while it waits, which lets the thread store its result. A result that
        // is in by the next check is used even if the deadline has just passed.
        lookup->ended.wait_for(lock, milliseconds(kSliceMs));
    }
    switch (lookup->code) {
    case 0: break;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY: return {nullptr, OpenError::HostUnknown, 0};
    default: return {nullptr, OpenError::Unusable, EIO};
    }
    lock.unlock();
    return {std::move(lookup), OpenError::None, 0};
}

}  // namespace

std::vector<std::string> HostAddresses(const NetworkAddress& address,
                                       std::chrono::milliseconds bound)
{
    StartWinsock();
    const Resolved resolved = Resolve(address, steady_clock::now() + bound, {});
    std::vector<std::string> addresses;
    if (!resolved.lookup) return addresses;
    for (const addrinfo* at = resolved.lookup->found; at != nullptr; at = at->ai_next) {
        char text[NI_MAXHOST] = {};
        // Asks for numeric text, so no reverse look-up is made; an address that cannot be turned
        // into text is left out.
        if (::getnameinfo(at->ai_addr, static_cast<socklen_t>(at->ai_addrlen), text, sizeof text,
                          nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    return addresses;
}

Connection ConnectSocket(const NetworkAddress& address, std::chrono::milliseconds resolveBound,
                         std::chrono::milliseconds connectBound, CancelToken cancel)
{
    StartWinsock();
    const Resolved resolved = Resolve(address, steady_clock::now() + resolveBound, cancel);
    if (!resolved.lookup) return {kNoSocket, resolved.error, resolved.systemError};
    const addrinfo* found = resolved.lookup->found;
    // One deadline for all the addresses: with a 3000 ms bound, a refusal after 1000 ms leaves
    // 2000 ms for the rest.
    const Deadline deadline = steady_clock::now() + connectBound;

    // Reported when no address connects. Any failure other than a refusal replaces it below, and a
    // later refusal does not put it back.
    Connection failed{kNoSocket, OpenError::ConnectionRefused, ECONNREFUSED};
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const SOCKET socket = ::socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (socket == INVALID_SOCKET) continue;
        u_long nonBlocking = 1;
        ::ioctlsocket(socket, FIONBIO, &nonBlocking);
        int error = 0;
        if (::connect(socket, at->ai_addr, static_cast<int>(at->ai_addrlen)) == SOCKET_ERROR) {
            error = ::WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                SHORT revents = 0;
                switch (WaitFor(socket, POLLWRNORM, deadline, cancel, &revents)) {
                case Waited::Ready: {
                    int size = sizeof error;
                    // Still holds WSAEWOULDBLOCK from the connect, which would otherwise be taken
                    // for a failure.
                    error = 0;
                    if (revents & (POLLERR | POLLHUP))
                        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                     &size);
                    // A hang-up without a recorded error and without room to write is no
                    // connection, so it counts as refused.
                    if (error == 0 && !(revents & POLLWRNORM)) error = WSAECONNREFUSED;
                    break;
                }
                case Waited::TimedOut: error = WSAETIMEDOUT; break;
                // Stands for the cancel until it is translated to ECANCELED below.
                case Waited::Cancelled: error = WSAEINTR; break;
                case Waited::Failed: error = ::WSAGetLastError(); break;
                }
            }
        }
        if (error == 0) {
            const BOOL on = TRUE;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                         sizeof on);
            return {static_cast<SocketHandle>(socket), OpenError::None, 0};
        }
        ::closesocket(socket);
        // The addresses share the deadline, so a time-out ends the whole attempt, as does a
        // cancel.
        if (error == WSAETIMEDOUT) return {kNoSocket, OpenError::NoAnswer, ETIMEDOUT};
        if (error == WSAEINTR) return {kNoSocket, OpenError::Unusable, ECANCELED};
        if (error != WSAECONNREFUSED) failed = {kNoSocket, OpenError::Unusable, EIO};
    }
    return failed;
}

ReadOutcome ReceiveBefore(SocketHandle socket, unsigned char* buffer, std::uint32_t wanted,
                          Deadline deadline, ReadUntil until, CancelToken cancel)
{
    ReadOutcome outcome;
    // A receive of zero bytes can return 0, which would be taken below for a closed connection.
    if (wanted == 0) return outcome;
    for (;;) {
        // A server that never stops sending never makes the read wait: the cancel is looked
        // at before every receive, not only between the wait's slices.
        if (cancel.raised()) {
            outcome.cancelled = true;
            return outcome;
        }
        // Receives first and waits only when nothing is there. After 4 of 10 bytes, the next call
        // asks for 6 and puts them behind the first 4.
        const int got = ::recv(Native(socket), reinterpret_cast<char*>(buffer + outcome.count),
                               static_cast<int>(wanted - outcome.count), 0);
        if (got > 0) {
            outcome.count += static_cast<std::uint32_t>(got);
            if (outcome.count == wanted || until == ReadUntil::FirstBytes) return outcome;
            continue;
        }
        // Zero is tested first because a closed connection sets no error for WouldBlock to read.
        if (got == 0 || !WouldBlock()) {  // closed by the server, or failed
            outcome.failed = true;
            return outcome;
        }
        // Reached only when nothing is waiting, so bytes that have already arrived are taken even
        // after the deadline.
        if (steady_clock::now() >= deadline) return outcome;
        switch (WaitFor(Native(socket), POLLRDNORM, deadline, cancel)) {
        case Waited::Ready: break;
        // Neither failed nor cancelled: the caller sees a time-out by a count below what it
        // wanted.
        case Waited::TimedOut: return outcome;
        case Waited::Cancelled: outcome.cancelled = true; return outcome;
        case Waited::Failed: outcome.failed = true; return outcome;
        }
    }
}

WriteOutcome SendBefore(SocketHandle socket, const unsigned char* bytes, std::uint32_t count,
                        Deadline deadline, CancelToken cancel)
{
    std::uint32_t sent = 0;
    while (sent < count) {
        const int written = ::send(Native(socket), reinterpret_cast<const char*>(bytes + sent),
                                   static_cast<int>(count - sent), 0);
        if (written > 0) {
            sent += static_cast<std::uint32_t>(written);
            continue;
        }
        // Send took nothing: either its buffer is full, which is worth waiting for, or the
        // connection can no longer be written to.
        if (!WouldBlock()) return WriteOutcome::Refused;
        switch (WaitFor(Native(socket), POLLWRNORM, deadline, cancel)) {
        case Waited::Ready: break;
        case Waited::TimedOut: return WriteOutcome::Done;  // cut short by the time-out
        case Waited::Cancelled: return WriteOutcome::Cancelled;
        case Waited::Failed: return WriteOutcome::Refused;
        }
    }
    return WriteOutcome::Done;
}

void CloseSocket(SocketHandle socket, Deadline deadline)
{
    // If the sending side cannot be shut down there is no goodbye to wait for, and the socket is
    // closed at once.
    if (::shutdown(Native(socket), SD_SEND) == 0) {
        unsigned char drained[256];
        // The server's close shows up as a failed read and ends the loop. The deadline is tested
        // too, because a timed-out read is not a failure and a server that keeps sending would
        // hold the loop open.
        while (!ReceiveBefore(socket, drained, sizeof drained, deadline, ReadUntil::FirstBytes)
                    .failed &&
               steady_clock::now() < deadline) {}
    }
    ::closesocket(Native(socket));
}

}  // namespace zqv
