/*
 * Remembers which devices an operation has already looked at and holds at most one network
 * connection between its opens. Keep stores a closing port's connection, TakeKept hands it to a
 * matching open, and End clears both for the next operation.
 */
#include "serial/PortSharing.h"

#include <algorithm>

#include "serial/network/NetworkLine.h"

namespace zqv {

PortSharing::PortSharing() = default;

PortSharing::~PortSharing() = default;

bool PortSharing::FirstLookAt(const std::string& device)
{
    if (std::ranges::find(m_lookedAt, device) != m_lookedAt.end()) return false;
    m_lookedAt.push_back(device);
    return true;
}

void PortSharing::Keep(std::shared_ptr<NetworkLine> line)
{
    m_kept = std::move(line);
}

std::shared_ptr<NetworkLine> PortSharing::TakeKept(const std::string& address, std::uint32_t baud)
{
    std::shared_ptr<NetworkLine> kept = std::move(m_kept);
    m_kept.reset();
    // On a mismatch the local pointer gives up its share on return.
    if (kept && kept->address() == address && kept->baud() == baud) return kept;
    return nullptr;
}

void PortSharing::End()
{
    m_kept.reset();
    m_lookedAt.clear();
}

}  // namespace zqv
