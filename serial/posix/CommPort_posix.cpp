#include "serial/CommPort.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

#include "serial/CommPortTexts.h"
#include "serial/DeadlineIo.h"
#include "serial/posix/ExclusiveOpen.h"
#include "serial/LineSettings.h"
#include "serial/network/NetworkLine.h"
#include "serial/PortAssignment.h"
#include "serial/PortSharing.h"
#include "serial/PortTimeouts.h"

namespace zqv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using namespace port_text;

}  // namespace

int CommPort::OpenCommPort(std::uint32_t readTimeout, bool waitForCount)
{
    CloseCommPort();
    m_lineLost = false;

    const std::string path = DevicePathForPort(m_portNumber);
    if (IsNetworkAddress(path)) return OpenNetworkPort(path, readTimeout, waitForCount);
    // Within an operation, the device an earlier open of it left open is taken over, so that
    // no other program gets in between. Else the first open looks for other programs holding
    // the device; a later one finds it as the operation's own exclusive hold left it.
    const std::shared_ptr<PortSharing> session = m_session.lock();
    m_handle = session ? session->TakeKeptDevice(path) : kClosed;
    if (m_handle != kClosed) {
        m_openFailure = {};
    } else {
        const bool lookForHolders = !session || session->FirstLookAt(path);
        m_handle = OpenDeviceExclusively(path, &m_openFailure, SystemRoot(), lookForHolders);
    }
    m_openFailure.device = path;  // also on success: where the port went
    if (m_handle == kClosed) {
        m_errorText = kOpenFailed;
        return 1;
    }
    m_device = path;

    // The driver's 4096-byte queues: Linux offers no call to size a serial driver's buffers
    // (they are fixed by the driver, and larger than that), so there is nothing to set here.

    // The time-outs are not handed to the driver: the reads and writes below keep their own
    // deadlines from these values, so this step cannot fail either.
    m_readTimeout = readTimeout;
    m_waitForCount = waitForCount;

    // Whatever the device sent before this open is never read.
    if (::tcflush(m_handle, TCIOFLUSH) != 0) {
        // A device set by hand may be a file or /dev/null: say so, not "no flowmeter answered".
        if (errno == ENOTTY) m_openFailure = {OpenError::NotSerial, path, ENOTTY, 0, {}, {}};
        m_errorText = kPurgeFailed;
        return 1;
    }

    switch (ConfigureLine(m_handle, m_baud)) {
    case LineSetup::CannotRead: m_errorText = kGetStateFailed; return 1;
    case LineSetup::CannotWrite:
        // The driver would not take the speed or the framing: nothing on such a line could
        // answer, and the user is told so rather than that no flowmeter answered.
        m_openFailure.error = OpenError::LineRefused;
        m_errorText = kSetStateFailed;
        return 1;
    case LineSetup::Done: break;
    }
    return 0;
}

void CommPort::CloseCommPort()
{
    if (m_network)
        CloseNetworkPort();
    else if (m_handle != kClosed)
        CloseDevicePort();
    m_handle = kClosed;
}

void CommPort::CloseDevice(NativeHandle handle)
{
    CloseExclusiveDevice(handle);
}

int CommPort::WriteCommPort(const void* bytes, std::uint32_t count)
{
    const auto deadline = steady_clock::now() + milliseconds(WriteAllowedMs(count));
    const auto* data = static_cast<const unsigned char*>(bytes);
    WriteOutcome written = WriteOutcome::Refused;
    if (m_network)
        written = m_network->Write(data, count, deadline, m_cancel);
    else if (isOpen())
        written = WriteBefore(m_handle, data, count, deadline, m_cancel);
    if (written != WriteOutcome::Done) {
        if (written == WriteOutcome::Refused && isOpen()) m_lineLost = true;
        m_errorText = written == WriteOutcome::Cancelled ? kWriteCancelled : kWriteFailed;
        return 1;
    }
    return 0;
}

CommPort::Received CommPort::Receive(void* buffer, std::uint32_t wanted)
{
    if (m_handle == kClosed) return {.failed = true};
    auto* data = static_cast<unsigned char*>(buffer);
    const Deadline deadline =
        steady_clock::now() + milliseconds(ReadAllowedMs(m_readTimeout, m_waitForCount, wanted));
    const ReadUntil until = m_waitForCount ? ReadUntil::AllArrived : ReadUntil::FirstBytes;
    const ReadOutcome outcome = m_network
                                    ? m_network->Read(data, wanted, deadline, until, m_cancel)
                                    : ReadBefore(m_handle, data, wanted, deadline, until, m_cancel);
    return {outcome.failed, outcome.cancelled, outcome.count};
}

}  // namespace zqv
