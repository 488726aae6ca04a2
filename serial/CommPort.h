#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serial/CancelSignal.h"
#include "serial/OpenFailure.h"

namespace zqv {

class NetworkLine;
class PortSharing;

// One serial port, opened by its number n as COMn (see PortAssignment.h for how n names a
// device on this platform). Operations return 0 on success and 1 on failure; every failure
// but ReadCommPortQuiet's leaves a fixed text in errorText(), kept until the next failure.
class CommPort {
public:
#ifdef _WIN32
    using NativeHandle = std::intptr_t;  // a HANDLE; the invalid one is all bits set too
#else
    using NativeHandle = int;  // a file descriptor
#endif
    static constexpr NativeHandle kClosed = -1;

    CommPort() = default;
    CommPort(int portNumber, std::uint32_t baud);
    ~CommPort();
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    // Meant for a closed port: points it elsewhere. An open port is closed first, so that its
    // descriptor and exclusive hold are not leaked.
    void SetCommPort(int portNumber, std::uint32_t baud);

    // Meant for a closed port (an open one is closed first). A failure after the device
    // opened leaves it open (isOpen()).
    int OpenCommPort(std::uint32_t readTimeout, bool waitForCount);
    void CloseCommPort();

    int WriteCommPort(const void* bytes, std::uint32_t count);
    // Exact form: success only when all count bytes arrived.
    int ReadCommPort(void* buffer, std::uint32_t count);
    // Partial form: *count is the wanted number in, the number received out (may be 0).
    // A pointer, not a reference, so that a call with a count variable is not ambiguous
    // with the exact form.
    int ReadCommPort(void* buffer, std::uint32_t* count);
    // 1 when the read fails or fewer than count bytes arrive; leaves errorText() alone.
    int ReadCommPortQuiet(void* buffer, std::uint32_t count);
    // Reads and drops what has come in and not been read, without waiting for more; a device
    // that never stops sending is given up after a few kilobytes. A failure leaves lineLost().
    void DiscardInput();

    // The reads and writes end their waits at once when this token is raised, and fail. It
    // outlives an open and a close; a default token is never raised.
    void WatchCancel(CancelToken cancel)
    {
        m_cancel = cancel;
    }
    CancelToken cancelWatched() const
    {
        return m_cancel;
    }

    // The opens and closes that follow belong to one operation's session (see PortSharing.h):
    // what an earlier open of the session found out is not found out again, and the device,
    // or the connection to a serial device server, is handed on to the next open instead of
    // closed. A session that has ended or gone is no session.
    void ShareWithin(std::weak_ptr<PortSharing> session)
    {
        m_session = std::move(session);
    }

    // The read time-out chosen at open, changed for the reads that follow (until the next open).
    void SetReadTimeout(std::uint32_t readTimeout)
    {
        m_readTimeout = readTimeout;
    }
    std::uint32_t readTimeout() const
    {
        return m_readTimeout;
    }

    bool isOpen() const
    {
        return m_handle != kClosed;
    }
    // True once a read or a write on the open port failed because the device or the connection
    // is gone: hung up, ended, removed, dropped, or a write the device refused. A time-out or a
    // cancel never sets it. The next open clears it; a close does not, so that whoever closed
    // the port after a failed operation can still tell a lost line from a silent flowmeter.
    bool lineLost() const
    {
        return m_lineLost;
    }
    NativeHandle handle() const
    {
        return m_handle;
    }
    // Closes a device's descriptor (handle) as a close of the port does, for one that a
    // session kept and nothing took over.
    static void CloseDevice(NativeHandle handle);
    std::uint32_t baud() const
    {
        return m_baud;
    }
    const std::string& errorText() const
    {
        return m_errorText;
    }
    // Why the last OpenCommPort could not open the device; error None once it did. Its device
    // is the path that open went to, either way.
    const OpenFailure& openFailure() const
    {
        return m_openFailure;
    }

private:
    // What one read brought: the platform's part; the read functions above turn it into
    // their results and texts.
    struct Received {
        bool failed = false;      // the device failed, hung up or disappeared
        bool cancelled = false;   // the cancel was raised before the read was done
        std::uint32_t count = 0;  // bytes stored in the buffer, on failure too
    };
    Received Receive(void* buffer, std::uint32_t wanted);
    // Receive, noting a failure on the open port as the line lost.
    Received ReceiveOnLine(void* buffer, std::uint32_t wanted);
    // OpenCommPort's part for a port on a serial device server.
    int OpenNetworkPort(const std::string& address, std::uint32_t readTimeout, bool waitForCount);
    // CloseCommPort's part for such a port: its connection is handed to the session, if any.
    void CloseNetworkPort();
    // A connection taken up again from the session and dropped before anything was written
    // on it is replaced by a new one, once; true when the port is open on the new one.
    bool ReplaceDroppedConnection();
    // CloseCommPort's part for a device: within a session, a device whose line is not lost
    // is handed to it still open, for the session's next open to take over.
    void CloseDevicePort();

    std::string m_errorText;
    NativeHandle m_handle = kClosed;
    std::int32_t m_portNumber = 0;
    std::uint32_t m_baud = 0;
    // The time-outs chosen at open; see the read functions for what they mean.
    std::uint32_t m_readTimeout = 0;
    bool m_waitForCount = true;
    bool m_lineLost = false;
    CancelToken m_cancel;
    OpenFailure m_openFailure;
    // Set while the port is a connection to a serial device server (a network address in
    // place of the device path); m_handle is then its socket.
    std::shared_ptr<NetworkLine> m_network;
    std::weak_ptr<PortSharing> m_session;
    // The device path (or name) the open port went to, for handing it to the session.
    std::string m_device;
};

}  // namespace zqv
