#include "profile/StoredPort.h"

#include "profile/Profile.h"
#include "serial/PortAssignment.h"

namespace zqv {
namespace {

// The port number's place. The port dialog has always written it as "CommPort" and the
// operations read it as "Commport": one entry, since the profile matches names without
// regard to case. Both spellings are kept so that a profile written by either reads the same.
constexpr auto kSettingsSection = "Settings";
constexpr auto kPortWrittenAs = "CommPort";
constexpr auto kPortReadAs = "Commport";

constexpr auto kPortsSection = "Ports";

}  // namespace

int StoredPort()
{
    return GetProfileInt(kSettingsSection, kPortReadAs, 0);
}

void StorePort(int portNumber)
{
    WriteProfileInt(kSettingsSection, kPortWrittenAs, portNumber);
}

void ApplyProfilePortDevices()
{
    for (int port = kFirstPort; port <= kLastPort; ++port)
        SetPortDevice(port, GetProfileString(kPortsSection, PortName(port), ""));
}

bool StorePortDevice(int portNumber, const std::string& path)
{
    if (!IsPortNumber(portNumber) || path.empty()) return false;
    if (!WriteProfileString(kPortsSection, PortName(portNumber), path)) return false;
    SetPortDevice(portNumber, path);
    return true;
}

}  // namespace zqv
