#include "serial/network/NetworkSocket.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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
        if (wait.cancelled) return ECANCELED;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
        return error;
    }
}

// One look-up, shared by the thread that makes it and the connect that waits for it: whichever
// lets go last frees what was found.
struct Lookup {
    Lookup() : done(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Lookup()
    {
        if (found) ::freeaddrinfo(found);
        if (done >= 0) ::close(done);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    const int done;    // readable once the look-up has ended
    std::mutex mutex;  // over the results
    int code = 0;      // getaddrinfo()'s result, and errno with it
    int systemError = 0;
    addrinfo* found = nullptr;
};

struct Resolved {
    std::shared_ptr<Lookup> lookup;  // null unless the name resolved
    OpenError error = OpenError::None;
    int systemError = 0;
};

Resolved Resolve(const NetworkAddress& address, Deadline deadline, CancelToken cancel)
{
    auto lookup = std::make_shared<Lookup>();
    if (lookup->done < 0) return {nullptr, OpenError::Unusable, errno};
    try {
        std::thread([lookup, host = address.host, port = address.port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            const HostResolver resolver = CurrentHostResolver();
            addrinfo* found = nullptr;
            const int code = resolver ? resolver(host.c_str(), port.c_str(), &hints, &found)
                                      : ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
            const int systemError = errno;
            {
                const std::lock_guard lock(lookup->mutex);
                lookup->code = code;
                lookup->systemError = systemError;
                lookup->found = found;
            }
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(lookup->done, &one, sizeof one);
        }).detach();
    } catch (const std::system_error& error) {
        return {nullptr, OpenError::Unusable, error.code().value()};
    }
    for (;;) {
        const Wait wait = WaitFor(lookup->done, POLLIN, deadline, cancel);
        if (wait.cancelled) return {nullptr, OpenError::Unusable, ECANCELED};
        if (wait.ready > 0) break;
        if (wait.ready < 0 && errno == EINTR) continue;
        if (wait.ready == 0) return {nullptr, OpenError::HostSlow, ETIMEDOUT};
        return {nullptr, OpenError::Unusable, errno};
    }
    const std::lock_guard lock(lookup->mutex);
    if (lookup->code == EAI_SYSTEM) return {nullptr, OpenError::Unusable, lookup->systemError};
    if (lookup->code != 0) return {nullptr, OpenError::HostUnknown, 0};
    return {std::move(lookup), OpenError::None, 0};
}

}  // namespace

std::vector<std::string> HostAddresses(const NetworkAddress& address,
                                       std::chrono::milliseconds bound)
{
    const Resolved resolved = Resolve(address, steady_clock::now() + bound, {});
    std::vector<std::string> addresses;
    if (!resolved.lookup) return addresses;
    for (const addrinfo* at = resolved.lookup->found; at != nullptr; at = at->ai_next) {
        char text[NI_MAXHOST] = {};
        if (::getnameinfo(at->ai_addr, static_cast<socklen_t>(at->ai_addrlen), text, sizeof text,
                          nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    return addresses;
}

Connection ConnectSocket(const NetworkAddress& address, std::chrono::milliseconds resolveBound,
                         std::chrono::milliseconds connectBound, CancelToken cancel)
{
    const Resolved resolved = Resolve(address, steady_clock::now() + resolveBound, cancel);
    if (!resolved.lookup) return {kNoSocket, resolved.error, resolved.systemError};
    const addrinfo* found = resolved.lookup->found;
    const Deadline deadline = steady_clock::now() + connectBound;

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
    // Acknowledge what comes at once: a server that sends a reply in pieces as the device
    // gives them, and holds each piece until the one before is acknowledged (Nagle's rule),
    // would otherwise wait out this side's delayed acknowledgement (40 ms) for each. The
    // kernel drops quick acknowledgement by itself now and then, so it is asked for again.
    const int on = 1;
    ::setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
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
    if (::shutdown(fd, SHUT_WR) == 0) {
        unsigned char drained[256];
        while (!ReadBefore(fd, drained, sizeof drained, deadline, ReadUntil::FirstBytes).failed &&
               steady_clock::now() < deadline) {}
    }
    ::close(fd);
}

}  // namespace zqv
