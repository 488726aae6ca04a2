#pragma once

#include <cstdint>
#include <string>

#include "serial/CancelSignal.h"
#include "serial/DeadlineIo.h"
#include "serial/network/NetworkAddress.h"
#include "serial/network/NetworkSocket.h"
#include "serial/OpenFailure.h"
#include "serial/network/TelnetStream.h"

namespace zqv {

// A port on a serial device server: one TCP connection, raw or Telnet with the
// COM-PORT-OPTION, read and written with the same deadlines, cancel and failures as a local
// device. The server takes one client at a time, which is the port's exclusive use.
class NetworkLine {
public:
    // How long the host name may take to resolve, and then, apart from that, how long the host
    // may take to take the connection.
    static constexpr int kResolveMs = 2000;
    static constexpr int kConnectMs = 2000;
    // How long the server may take to answer the line settings, and to close its side of a
    // connection that this side closes.
    static constexpr int kAnswerMs = 500;

    enum class Opening { Opened, Failed, LineRefused };

    NetworkLine() = default;
    ~NetworkLine();
    NetworkLine(const NetworkLine&) = delete;
    NetworkLine& operator=(const NetworkLine&) = delete;

    // Connects and, over Telnet, sets the line to baud, 8 data bits, no parity, one stop bit
    // and no flow control, then purges both directions. Failed leaves nothing open;
    // LineRefused leaves the connection open, as a local device that would not take its
    // settings stays open. `failure` says why either way; its device is not touched.
    Opening Open(const std::string& address, std::uint32_t baud, CancelToken cancel,
                 OpenFailure& failure);
    void Close();

    // Takes up an open connection again for a new use of the port, as a new open would find
    // the line: what the device sent since is dropped (over Telnet, by the server's purge as
    // well). Failed when the connection has gone; it is then closed.
    Opening Resume(CancelToken cancel, OpenFailure& failure);
    // Whether the connection is fit to be taken up again: opened with the line as asked, and
    // nothing on it has failed since.
    bool reusable() const { return m_socket != kNoSocket && m_settled && !m_broken; }
    // Taken up again by Resume, found gone since, and nothing written on it in between (the
    // server's purge aside): whatever its new use is to send has not reached the device.
    bool droppedBeforeUse() const { return m_resumed && !m_written && m_broken; }

    SocketHandle socket() const { return m_socket; }
    // Where and at what speed the last Open went.
    const std::string& address() const { return m_address; }
    std::uint32_t baud() const { return m_baud; }

    ReadOutcome Read(unsigned char* buffer, std::uint32_t wanted, Deadline deadline,
                     ReadUntil until, CancelToken cancel);
    WriteOutcome Write(const unsigned char* bytes, std::uint32_t count, Deadline deadline,
                       CancelToken cancel);

private:
    bool Connect(const NetworkAddress& address, CancelToken cancel, OpenFailure& failure);
    // Reads what has come into the Telnet reader and sends its replies. False once the
    // server has closed the connection or it failed; cancelled is set when that ended it.
    bool Pump(Deadline deadline, CancelToken cancel, bool* cancelled = nullptr);
    Opening SetLine(std::uint32_t baud, CancelToken cancel, OpenFailure& failure);
    Opening Settle(CancelToken cancel, OpenFailure& failure);
    Opening TurnedAway(const std::string& said, OpenFailure& failure);

    Opening Purge(CancelToken cancel, OpenFailure& failure);

    SocketHandle m_socket = kNoSocket;
    std::string m_address;
    std::uint32_t m_baud = 0;
    bool m_telnet = false;
    bool m_settled = false;  // opened, the line set as asked
    bool m_broken = false;   // a read or write found the connection gone
    bool m_resumed = false;  // taken up again by the last Resume
    bool m_written = false;  // Write has been called since the last Open or Resume
    TelnetReader m_reader;
};

}  // namespace zqv
