// CommPort on Windows: every operation is the one communications call it stands for, and the
// driver keeps the time-outs, so each read and write is a single blocking call.
#include "serial/CommPort.h"

#include <windows.h>

#include <chrono>

#include "serial/win/ComNames_win.h"
#include "serial/CommPortTexts.h"
#include "serial/LineSettings.h"
#include "serial/network/NetworkLine.h"
#include "serial/PortAssignment.h"
#include "serial/PortSharing.h"
#include "serial/PortTimeouts.h"
#include "serial/win/OpenFailure_win.h"

namespace zqv {
namespace {

using namespace port_text;

constexpr DWORD kQueueBytes = 4096;

// Waiting for the first bytes ends this long after the last byte of a burst. The usual
// "return with the first bytes" setting (interval and multiplier both MAXDWORD) is not
// honoured everywhere: some implementations wait out the whole constant even when bytes
// arrive. A short interval with the constant means the same wherever the port runs.
constexpr DWORD kBurstGapMs = 5;

COMMTIMEOUTS TimeoutsFor(DWORD readTimeout, bool waitForCount)
{
    COMMTIMEOUTS t{};
    if (waitForCount) {
        // The whole count, or its bytes' share plus the read time-out.
        t.ReadIntervalTimeout = 0;
        t.ReadTotalTimeoutMultiplier = kReadMsPerByte;
        t.ReadTotalTimeoutConstant = readTimeout;
    } else if (readTimeout != 0) {
        // What is waiting, or else the first bytes within the read time-out.
        t.ReadIntervalTimeout = kBurstGapMs;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = readTimeout;
    } else {
        // What is waiting, possibly nothing, at once.
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = 0;
    }
    t.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
    t.WriteTotalTimeoutConstant = kWriteFixedMs;
    return t;
}

HANDLE Native(CommPort::NativeHandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

int CommPort::OpenCommPort(std::uint32_t readTimeout, bool waitForCount)
{
    CloseCommPort();
    m_lineLost = false;

    const std::string device = DevicePathForPort(m_portNumber);
    if (IsNetworkAddress(device)) return OpenNetworkPort(device, readTimeout, waitForCount);
    // Within an operation, the port an earlier open of it left open is taken over, so that no
    // other program gets in between. Else share mode 0: no other open of the port succeeds
    // while this one holds it.
    const std::shared_ptr<PortSharing> session = m_session.lock();
    const NativeHandle kept = session ? session->TakeKeptDevice(device) : kClosed;
    const HANDLE opened =
        kept != kClosed  ? Native(kept)
        : device.empty() ? INVALID_HANDLE_VALUE
                         : ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        m_openFailure =
            WindowsOpenFailure(device, device == ComDevicePath(m_portNumber), ::GetLastError());
        m_errorText = kOpenFailed;
        return 1;
    }
    m_handle = reinterpret_cast<NativeHandle>(opened);
    m_device = device;
    m_openFailure = OpenFailure{};
    m_openFailure.device = UserFacingName(device);  // where the port went
    m_readTimeout = readTimeout;
    m_waitForCount = waitForCount;

    if (!::SetupComm(opened, kQueueBytes, kQueueBytes)) {
        m_errorText = kSetupFailed;
        return 1;
    }
    COMMTIMEOUTS timeouts = TimeoutsFor(readTimeout, waitForCount);
    if (!::SetCommTimeouts(opened, &timeouts)) {
        m_errorText = kTimeoutsFailed;
        return 1;
    }
    // Whatever the device sent before this open is never read.
    if (!::PurgeComm(opened, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
        m_errorText = kPurgeFailed;
        return 1;
    }

    DCB line{};
    line.DCBlength = sizeof line;
    if (!::GetCommState(opened, &line)) {
        m_errorText = kGetStateFailed;
        return 1;
    }
    // Speed and framing, and no software flow control: with XON/XOFF on, a stray 0x13 in a
    // reply (noise, a garbled answer) would vanish from the input and stop our output until a
    // 0x11 that never comes. Nor may one line error stop every later read and write until
    // someone clears it: a garbled reply is the exchange's to find. Hardware flow control,
    // the modem lines and the special characters stay as the port had them.
    line.BaudRate = LineSpeedFor(m_baud);
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fAbortOnError = FALSE;
    line.fBinary = TRUE;
    line.fParity = TRUE;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    if (!::SetCommState(opened, &line)) {
        m_openFailure.error = OpenError::LineRefused;
        m_errorText = kSetStateFailed;
        return 1;
    }

    // A driver may take the settings yet keep a speed of its own; the line would then carry
    // only garbage, so that counts as the settings refused.
    DCB inPlace{};
    inPlace.DCBlength = sizeof inPlace;
    if (!::GetCommState(opened, &inPlace) || inPlace.BaudRate != line.BaudRate) {
        m_openFailure.error = OpenError::LineRefused;
        m_errorText = kSetStateFailed;
        return 1;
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
    ::CloseHandle(Native(handle));
}

int CommPort::WriteCommPort(const void* bytes, std::uint32_t count)
{
    if (m_network) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteAllowedMs(count));
        const WriteOutcome written =
            m_network->Write(static_cast<const unsigned char*>(bytes), count, deadline, m_cancel);
        if (written == WriteOutcome::Done) return 0;
        if (written == WriteOutcome::Refused) m_lineLost = true;
        m_errorText = written == WriteOutcome::Cancelled ? kWriteCancelled : kWriteFailed;
        return 1;
    }
    // A write cut short by its time-out still succeeds: the count written is not compared.
    DWORD written = 0;
    if (!isOpen() || m_cancel.raised()) {
        m_errorText = isOpen() ? kWriteCancelled : kWriteFailed;
        return 1;
    }
    if (!::WriteFile(Native(m_handle), bytes, count, &written, nullptr)) {
        m_lineLost = true;
        m_errorText = kWriteFailed;
        return 1;
    }
    return 0;
}

// The read time-out may have changed since the open (SetReadTimeout), so the driver is given
// the current one with each read; a raised cancel fails the read before it waits.
CommPort::Received CommPort::Receive(void* buffer, std::uint32_t wanted)
{
    if (!isOpen()) return {.failed = true};
    if (m_network) {
        // The driver's time-outs, kept as a deadline.
        const std::uint64_t allowedMs = ReadAllowedMs(m_readTimeout, m_waitForCount, wanted);
        const ReadOutcome outcome = m_network->Read(
            static_cast<unsigned char*>(buffer), wanted,
            std::chrono::steady_clock::now() + std::chrono::milliseconds(allowedMs),
            m_waitForCount ? ReadUntil::AllArrived : ReadUntil::FirstBytes, m_cancel);
        return {outcome.failed, outcome.cancelled, outcome.count};
    }
    if (m_cancel.raised()) return {.cancelled = true};
    const HANDLE handle = Native(m_handle);
    COMMTIMEOUTS timeouts = TimeoutsFor(m_readTimeout, m_waitForCount);
    DWORD got = 0;
    if (!::SetCommTimeouts(handle, &timeouts) || !::ReadFile(handle, buffer, wanted, &got, nullptr))
        return {.failed = true};
    return {.count = static_cast<std::uint32_t>(got)};
}

}  // namespace zqv
