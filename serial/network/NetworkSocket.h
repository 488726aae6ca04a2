#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/CancelSignal.h"
#include "serial/DeadlineIo.h"
#include "serial/network/NetworkAddress.h"
#include "serial/OpenFailure.h"

struct addrinfo;

namespace zqv {

// The platform's part of a network port: one TCP connection to a device server, every wait
// bounded by a deadline and ended by the cancel. POSIX sockets here, Winsock on Windows.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

struct Connection {
    SocketHandle socket = kNoSocket;
    OpenError error = OpenError::None;  // why there is no socket
    int systemError = 0;
};

// Resolves the host within `resolveBound` (HostSlow after it), then tries each of its addresses
// in turn within `connectBound`, which starts once the name has resolved. The cancel ends
// either wait at once. The socket is non-blocking and sends small writes at once.
Connection ConnectSocket(const NetworkAddress& address, std::chrono::milliseconds resolveBound,
                         std::chrono::milliseconds connectBound, CancelToken cancel);

// The addresses the host resolves to within `bound`, as numeric text ("127.0.0.1", "::1"), so
// that two names of one device server (localhost, 127.0.0.1) can be told to be one; empty when
// the name does not resolve in time.
std::vector<std::string> HostAddresses(const NetworkAddress& address,
                                       std::chrono::milliseconds bound);

// The system's resolver, getaddrinfo(), which blocks and cannot be stopped: each look-up runs
// on a thread of its own, which the connect leaves behind when the bound passes or the cancel
// comes; what it finds then is freed when it ends. Tests put a slow resolver in its place
// (null puts the system's back); its results are freed with freeaddrinfo().
using HostResolver = int (*)(const char* host, const char* service, const ::addrinfo* hints,
                             ::addrinfo** found);
void UseHostResolver(HostResolver resolver);
HostResolver CurrentHostResolver();

// As ReadBefore and WriteBefore on a device: a closed connection fails the read, and a write
// to it is Refused.
ReadOutcome ReceiveBefore(SocketHandle socket, unsigned char* buffer, std::uint32_t wanted,
                          Deadline deadline, ReadUntil until, CancelToken cancel = {});
WriteOutcome SendBefore(SocketHandle socket, const unsigned char* bytes, std::uint32_t count,
                        Deadline deadline, CancelToken cancel = {});

// Says this side is done, waits until the deadline for the server to close its side, and
// closes.
void CloseSocket(SocketHandle socket, Deadline deadline);

}  // namespace zqv
