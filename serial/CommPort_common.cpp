// The parts of CommPort that every platform shares: what a read's outcome means to the caller.
// Each platform supplies the open, the close, the write and Receive, its one read.
#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "serial/PortSharing.h"

namespace zqv {

CommPort::CommPort(int portNumber, std::uint32_t baud) : m_portNumber(portNumber), m_baud(baud) {}

CommPort::~CommPort()
{
    CloseCommPort();
}

void CommPort::SetCommPort(int portNumber, std::uint32_t baud)
{
    // Meant for a closed port; an open one is released rather than leaked with its hold.
    CloseCommPort();
    m_portNumber = portNumber;
    m_baud = baud;
}

void CommPort::CloseDevicePort()
{
    // A lost line is not handed on: the next open finds out afresh what became of the device.
    const std::shared_ptr<PortSharing> session = m_session.lock();
    if (session && !m_lineLost)
        session->KeepDevice(m_device, m_handle);
    else
        CloseDevice(m_handle);
}

CommPort::Received CommPort::ReceiveOnLine(void* buffer, std::uint32_t wanted)
{
    const Received received = Receive(buffer, wanted);
    // A read on a closed port fails too, but no line was lost there.
    if (received.failed && isOpen()) m_lineLost = true;
    return received;
}

int CommPort::ReadCommPort(void* buffer, std::uint32_t count)
{
    const Received received = ReceiveOnLine(buffer, count);
    if (received.failed || received.cancelled) {
        m_errorText = received.failed ? port_text::kReadFailed : port_text::kReadCancelled;
        return 1;
    }
    if (received.count < count) {
        m_errorText = port_text::kReadTimedOut;
        return 1;
    }
    return 0;
}

int CommPort::ReadCommPort(void* buffer, std::uint32_t* count)
{
    const Received received = ReceiveOnLine(buffer, *count);
    *count = received.count;
    if (received.failed || received.cancelled) {
        m_errorText = received.failed ? port_text::kReadFailed : port_text::kReadCancelled;
        return 1;
    }
    return 0;
}

void CommPort::DiscardInput()
{
    // The reads here take only what is waiting: the caller's time-outs are set aside meanwhile.
    // This is a read like any other, so it works alike on a device and on a network line.
    constexpr int kMostChunks = 16;
    const std::uint32_t readTimeout = m_readTimeout;
    const bool waitForCount = m_waitForCount;
    m_readTimeout = 0;
    m_waitForCount = false;
    char chunk[256];
    for (int i = 0; i < kMostChunks; ++i) {
        const Received received = ReceiveOnLine(chunk, sizeof chunk);
        if (received.failed) m_errorText = port_text::kReadFailed;
        if (received.failed || received.cancelled || received.count == 0) break;
    }
    m_readTimeout = readTimeout;
    m_waitForCount = waitForCount;
    // Found here, before a command goes out: a new connection can carry all of it.
    if (m_lineLost && m_network) ReplaceDroppedConnection();
}

int CommPort::ReadCommPortQuiet(void* buffer, std::uint32_t count)
{
    const Received received = ReceiveOnLine(buffer, count);
    return received.failed || received.cancelled || received.count < count ? 1 : 0;
}

}  // namespace zqv
