/*
 * Relays TCP over loopback on threads: one thread accepts, and each accepted client gets a relay
 * thread with its own connection to the target. The relay counts the bytes that go from target to
 * client, and on the first connection that count sets the deadline that cuts it. Once running, the
 * threads share atomics and settings fixed before they start, so no lock is needed.
 */
#include "tests/support/DroppingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zqv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Every wait is a slice this long, so that the relay ends soon once stopping.
constexpr int kSliceMs = 10;

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Relays what is waiting on `from` to `to`: the count relayed, or -1 once `from` has ended or
// either side failed.
long Pass(int from, int to)
{
    char buffer[4096];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0) return -1;
    for (ssize_t sent = 0; sent < got;) {
        // A send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error return; SIGPIPE would by default end the whole process.
        const ssize_t put =
            ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (put <= 0) return -1;
        sent += put;
    }
    return got;
}

}  // namespace

DroppingProxy::DroppingProxy(const std::string& target, std::size_t droppedAfterBytes,
                             std::chrono::milliseconds dropAfter)
    : m_droppedAfterBytes(droppedAfterBytes), m_dropAfter(dropAfter)
{
    m_targetPort = std::stoi(target.substr(target.rfind(':') + 1));
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port, which getsockname then writes back into address.
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::listen(m_listener, 4) != 0)
        throw std::runtime_error("the proxy cannot listen");
    m_port = ntohs(address.sin_port);
    m_accepting = std::thread([this] { Accept(); });
}

DroppingProxy::~DroppingProxy()
{
    m_stopping = true;
    // The accepting thread must end first, since it appends to m_relays while the loop below walks
    // it.
    m_accepting.join();
    for (std::thread& relay : m_relays) relay.join();
    ::close(m_listener);
}

std::string DroppingProxy::address() const
{
    return "tcp://127.0.0.1:" + std::to_string(m_port);
}

void DroppingProxy::Accept()
{
    while (!m_stopping) {
        pollfd watch{m_listener, POLLIN, 0};
        if (::poll(&watch, 1, kSliceMs) <= 0) continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const bool first = m_connections++ == 0;
        m_relays.emplace_back([this, client, first] { Relay(client, first); });
    }
}

void DroppingProxy::Relay(int client, bool first)
{
    const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(m_targetPort);
    if (::connect(target, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(target);
        ::close(client);
        return;
    }
    std::size_t relayedDown = 0;
    // The maximum time stands for a deadline not yet set.
    Clock::time_point dropAt = Clock::time_point::max();
    while (!m_stopping && Clock::now() < dropAt) {
        pollfd watch[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
        if (::poll(watch, 2, kSliceMs) <= 0) continue;
        if (watch[0].revents && Pass(client, target) < 0) break;
        if (watch[1].revents) {
            const long passed = Pass(target, client);
            if (passed < 0) break;
            relayedDown += static_cast<std::size_t>(passed);
            // The deadline is set once, so later bytes don't postpone it. With a threshold of 100,
            // passes of 60 and 60 set it at 120, and relaying goes on until it comes.
            if (first && dropAt == Clock::time_point::max() && relayedDown >= m_droppedAfterBytes)
                dropAt = Clock::now() + m_dropAfter;
        }
    }
    // False for a relay that ended before its deadline or never had one.
    if (Clock::now() >= dropAt) m_dropped = true;
    ::close(client);
    ::close(target);
}

}  // namespace zqv::testing
