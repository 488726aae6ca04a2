/*
 * Turns a port's assignment and the outcome of a search into short texts for the port dialog.
 * DescribePort covers a port before it is searched, SearchCaption what the search found, with
 * WhyNotAsked supplying the reason when a port could not be asked. The functions keep no state
 * between calls.
 */
#include "PortCaptions.h"

#include <filesystem>

#include "serial/network/NetworkAddress.h"
#include "serial/PortPresence.h"

namespace zqv {

// The first test that fits decides. A port with a known device or a network address is described
// without asking IsPresent.
PortCaption DescribePort(const PortAssignment& port)
{
    if (port.path.empty()) return {"nothing connected", "No serial device stands for this port."};
    if (port.device) {
        // The caption has room for the node and the product; the serial number, which tells
        // two adapters of one kind apart, is in the details with the full path.
        SerialDevice brief = *port.device;
        // Only the copy loses its serial number; the details below still describe the full device.
        brief.serialNumber.clear();
        // Keeps the last part of the path: "/dev/ttyUSB0" becomes "ttyUSB0".
        const std::string node = std::filesystem::path(brief.node).filename().string();
        return {node + ": " + Describe(brief), port.path + "\n" + Describe(*port.device)};
    }
    if (IsNetworkAddress(port.path))
        return {port.path,
                port.path + "\nA port on a serial device server, reached over the network."};
    if (!IsPresent(port)) return {"not present: " + port.path, port.path + " does not exist."};
    return {port.path, port.path};
}

namespace {

std::string WhyNotAsked(const OpenFailure& failure)
{
    switch (failure.error) {
    // None leaves the switch and gets the general text at the end, as would a value outside the
    // cases.
    case OpenError::None: break;
    case OpenError::NoDevice:
    case OpenError::Missing: return "not present";
    case OpenError::NoPermission: return "no permission";
    case OpenError::Busy:
        return "in use by " +
               (failure.holderName.empty() ? std::string("another program") : failure.holderName);
    case OpenError::NotSerial: return "not a serial device";
    case OpenError::Unusable: return "could not be opened";
    case OpenError::HostUnknown: return "host not found";
    case OpenError::HostSlow: return "host name not resolved in time";
    case OpenError::ConnectionRefused: return "connection refused";
    case OpenError::NoAnswer: return "no answer from the host";
    case OpenError::ServerClosed: return "the server closed the connection";
    case OpenError::LineRefused:
        // The same error covers local and network ports, so the device's name decides whether a
        // server is mentioned.
        return IsNetworkAddress(failure.device) ? "the server refused the line settings"
                                                : "the line settings were refused";
    case OpenError::NotRfc2217: return "no RFC 2217 server";
    }
    return "could not be asked";
}

}  // namespace

std::string SearchCaption(const PortFinding& finding)
{
    switch (finding.answer) {
    case PortAnswer::Looking: return "looking...";
    case PortAnswer::Flowmeter: {
        // This tests whether the numbers were answered, not whether they hold text. A number
        // answered but empty passes and is left out below: model "A" with serial "12" gives
        // "flowmeter A, serial 12", and without the model "flowmeter, serial 12".
        if (!finding.serialNumberAnswered && !finding.modelNumberAnswered)
            return "answered, but gave no numbers";
        std::string caption = "flowmeter";
        if (!finding.modelNumber.empty()) caption += " " + finding.modelNumber;
        if (!finding.serialNumber.empty()) caption += ", serial " + finding.serialNumber;
        return caption;
    }
    case PortAnswer::NoFlowmeter: return "no flowmeter answered";
    // Of all the outcomes, only this one reads finding.failure.
    case PortAnswer::NotAsked: return WhyNotAsked(finding.failure);
    case PortAnswer::Cancelled: return "search stopped";
    case PortAnswer::NotStarted: return "not searched: no thread could be started";
    }
    return {};
}

}  // namespace zqv
