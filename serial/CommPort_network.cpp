// CommPort's open for a port on a serial device server, the same on every platform; the
// platform parts send the reads and writes of such a port to its NetworkLine.
#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "serial/LineSettings.h"
#include "serial/NetworkLine.h"

namespace zqv {

int CommPort::OpenNetworkPort(const std::string& address, std::uint32_t readTimeout,
                              bool waitForCount)
{
    m_network = std::make_shared<NetworkLine>();
    const NetworkLine::Opening opening =
        m_network->Open(address, LineSpeedFor(m_baud), m_cancel, m_openFailure);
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
