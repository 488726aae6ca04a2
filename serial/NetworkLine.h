#pragma once

#include <cstdint>
#include <string>

#include "serial/CancelSignal.h"
#include "serial/DeadlineIo.h"
#include "serial/NetworkAddress.h"
#include "serial/NetworkSocket.h"
#include "serial/OpenFailure.h"
#include "serial/TelnetStream.h"

namespace zqv {

// A port on a serial device server: one TCP connection, raw or Telnet with the
// COM-PORT-OPTION, read and written with the same deadlines, cancel and failures as a local
// device. The server takes one client at a time, which is the port's exclusive use.
class NetworkLine {
public:
    // How long a host may take to take the connection.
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

    SocketHandle socket() const { return m_socket; }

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

    SocketHandle m_socket = kNoSocket;
    bool m_telnet = false;
    TelnetReader m_reader;
};

}  // namespace zqv
