// CommPort's open for a port on a serial device server, the same on every platform; the
// platform parts send the reads and writes of such a port to its NetworkLine.
#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "serial/LineSettings.h"
#include "serial/network/NetworkLine.h"
#include "serial/PortSharing.h"

namespace zqv {

int CommPort::OpenNetworkPort(const std::string& address, std::uint32_t readTimeout,
                              bool waitForCount)
{
    const std::uint32_t speed = LineSpeedFor(m_baud);
    const std::shared_ptr<PortSharing> session = m_session.lock();
    m_network = session ? session->TakeKept(address, speed) : nullptr;
    NetworkLine::Opening opening = NetworkLine::Opening::Failed;
    // A connection kept from the session's last open is taken up again; one that has gone
    // since is replaced by a new one.
    if (m_network) opening = m_network->Resume(m_cancel, m_openFailure);
    if (opening == NetworkLine::Opening::Failed && !m_cancel.raised()) {
        m_network = std::make_shared<NetworkLine>();
        opening = m_network->Open(address, speed, m_cancel, m_openFailure);
    }
    m_openFailure.device = address;
    if (opening == NetworkLine::Opening::Failed) {
        m_network.reset();
        m_errorText = port_text::kOpenFailed;
        return 1;
    }
    m_handle = static_cast<NativeHandle>(m_network->socket());
    m_readTimeout = readTimeout;
    m_waitForCount = waitForCount;
    if (opening == NetworkLine::Opening::LineRefused) {
        m_errorText = port_text::kSetStateFailed;
        return 1;
    }
    return 0;
}

}  // namespace zqv

namespace zqv {

bool CommPort::ReplaceDroppedConnection()
{
    // The server may drop a connection it kept for us between the probe and the first
    // command. Nothing of this use of the port went out on it; after the first write, a drop
    // is a lost line, as what was written may have reached the device.
    if (!m_network->droppedBeforeUse()) return false;
    const std::string address = m_network->address();
    const std::uint32_t speed = m_network->baud();
    m_network->Close();  // the server takes one client at a time
    auto replacement = std::make_shared<NetworkLine>();
    OpenFailure failure;
    if (replacement->Open(address, speed, m_cancel, failure) != NetworkLine::Opening::Opened)
        return false;
    m_network = std::move(replacement);
    m_handle = static_cast<NativeHandle>(m_network->socket());
    m_lineLost = false;
    return true;
}

void CommPort::CloseNetworkPort()
{
    const std::shared_ptr<PortSharing> session = m_session.lock();
    if (session && m_network->reusable()) session->Keep(std::move(m_network));
    m_network.reset();
}

}  // namespace zqv
