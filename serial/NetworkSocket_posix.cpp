/*
 * Connects, reads, writes and closes TCP sockets with POSIX calls, under deadlines and a cancel
 * signal. ConnectSocket resolves the host and tries its addresses in turn until one connects, all
 * against a single deadline; FinishConnect waits for a connect that is still in progress. Reads
 * and writes pass through to the shared deadline functions, and the caller owns the returned
 * socket until CloseSocket.
 */
#include "serial/NetworkSocket.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace zqv {
namespace {

using std::chrono::steady_clock;

// Waits until a non-blocking connect is done, the deadline passes or the cancel is raised.
// The connect's own result in errno terms: 0, ETIMEDOUT, ECANCELED or its failure.
int FinishConnect(int fd, Deadline deadline, CancelToken cancel)
{
    for (;;) {
        if (steady_clock::now() >= deadline) return ETIMEDOUT;
        const Wait wait = WaitFor(fd, POLLOUT, deadline, cancel);
        if (wait.ready < 0 && errno != EINTR) return errno;
        if (wait.ready <= 0) continue;
        // Checked before the socket's own result, so a cancel wins over a connect that finishes at
        // the same moment.
        if (wait.cancelled) return ECANCELED;
        // Writable only means that the connect has ended; SO_ERROR tells whether it succeeded (0)
        // or why it failed.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
        return error;
    }
}

}  // namespace

Connection ConnectSocket(const NetworkAddress& address, Deadline deadline, CancelToken cancel)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int code = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
        code != 0) {
        // Only EAI_SYSTEM leaves its reason in errno; the other codes are the resolver's own
        // numbers, so no errno is passed on for them.
        if (code == EAI_SYSTEM) return {kNoSocket, OpenError::Unusable, errno};
        return {kNoSocket, OpenError::HostUnknown, 0};
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);

    int error = ECONNREFUSED;
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error = ::connect(fd, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) error = FinishConnect(fd, deadline, cancel);
        if (error == 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return {fd, OpenError::None, 0};
        }
        ::close(fd);
        // The deadline is shared by all addresses, so after a time-out there is no time left for
        // the next one, and a cancel ends the whole attempt. Other failures move on, and the last
        // one is reported.
        if (error == ETIMEDOUT || error == ECANCELED) break;
    }
    switch (error) {
    case ECONNREFUSED: return {kNoSocket, OpenError::ConnectionRefused, error};
    case ETIMEDOUT: return {kNoSocket, OpenError::NoAnswer, error};
    default: return {kNoSocket, OpenError::Unusable, error};
    }
}

ReadOutcome ReceiveBefore(SocketHandle socket, unsigned char* buffer, std::uint32_t wanted,
                          Deadline deadline, ReadUntil until, CancelToken cancel)
{
    return ReadBefore(static_cast<int>(socket), buffer, wanted, deadline, until, cancel);
}

WriteOutcome SendBefore(SocketHandle socket, const unsigned char* bytes, std::uint32_t count,
                        Deadline deadline, CancelToken cancel)
{
    return WriteBefore(static_cast<int>(socket), bytes, count, deadline, cancel,
                       Descriptor::Socket);
}

void CloseSocket(SocketHandle socket, Deadline deadline)
{
    const int fd = static_cast<int>(socket);
    // Ends the sending side first, then reads and discards until the read fails or the deadline
    // passes. Closing with unread input could reset the connection instead of ending it in order.
    if (::shutdown(fd, SHUT_WR) == 0) {
        unsigned char drained[256];
        while (!ReadBefore(fd, drained, sizeof drained, deadline, ReadUntil::FirstBytes).failed &&
               steady_clock::now() < deadline) {}
    }
    ::close(fd);
}

}  // namespace zqv
