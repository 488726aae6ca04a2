/*
 * Holds at most one device handle and one network connection between opens: a take empties its
 * slot whether or not the request matches, and End or destruction releases what was never taken.
 */
#include "serial/PortSharing.h"

#include <algorithm>
#include <utility>

#include "serial/network/NetworkLine.h"

namespace zqv {

PortSharing::PortSharing() = default;

PortSharing::~PortSharing()
{
    CloseKeptDevice();
}

bool PortSharing::FirstLookAt(const std::string& device)
{
    if (std::ranges::find(m_lookedAt, device) != m_lookedAt.end()) return false;
    m_lookedAt.push_back(device);
    return true;
}

void PortSharing::KeepDevice(const std::string& device, CommPort::NativeHandle handle)
{
    CloseKeptDevice();
    m_keptDevice = device;
    m_keptHandle = handle;
}

CommPort::NativeHandle PortSharing::TakeKeptDevice(const std::string& device)
{
    if (m_keptDevice != device) CloseKeptDevice();
    // After a mismatch the handle is already kClosed, so that is what comes back.
    return std::exchange(m_keptHandle, CommPort::kClosed);
}

void PortSharing::CloseKeptDevice()
{
    if (m_keptHandle != CommPort::kClosed) CommPort::CloseDevice(m_keptHandle);
    // Only the handle marks the slot empty, as m_keptDevice keeps its old name; left set, it would
    // be closed twice.
    m_keptHandle = CommPort::kClosed;
}

void PortSharing::Keep(std::shared_ptr<NetworkLine> line)
{
    m_kept = std::move(line);
}

std::shared_ptr<NetworkLine> PortSharing::TakeKept(const std::string& address, std::uint32_t baud)
{
    std::shared_ptr<NetworkLine> kept = std::move(m_kept);
    m_kept.reset();
    // A line kept at 9600 and asked for at 19200 gives null, and the local pointer drops it on
    // return.
    if (kept && kept->address() == address && kept->baud() == baud) return kept;
    return nullptr;
}

void PortSharing::End()
{
    m_kept.reset();
    CloseKeptDevice();
    m_lookedAt.clear();
}

}  // namespace zqv
