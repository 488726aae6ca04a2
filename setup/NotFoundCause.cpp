/*
 * Turns the outcome of a failed port open, or of a probe that got no answer, into text for the
 * user. The choice rests on the error code in the failure record; the record's other fields only
 * fill in or adjust the wording. Nothing here touches a port or keeps state, so the record must be
 * complete before the call.
 */
#include "setup/NotFoundCause.h"

#include <cstring>

#include "serial/network/NetworkAddress.h"
#include "serial/PortAssignment.h"

namespace zqv {
namespace {

constexpr const char* kChooseThePort = "Choose the port with Com Port.";

}  // namespace

std::string NoPortChosenCause()
{
    return std::string("No port is chosen. ") + kChooseThePort;
}

std::string NotFoundCause(int portNumber, const OpenFailure& failure, std::uint32_t baud)
{
    // Goes into the text exactly as stored, so it may be a path or a network address.
    const std::string& device = failure.device;
    switch (failure.error) {
    case OpenError::None:
        return device + " opened, but no flowmeter answered at " + std::to_string(baud) +
               " baud. Check the power and the cable.";
    case OpenError::NoDevice:
        return "No serial device is connected as " + PortName(portNumber) +
               ". Plug in the adapter, or " + "choose another port with Com Port.";
    case OpenError::Missing:
        return PortName(portNumber) + " is " + device + ", which does not exist. " + kChooseThePort;
    case OpenError::NoPermission:
        // Advice to join root's group would be wrong: only a group made for the port helps.
        if (failure.deviceGroup.empty() || failure.deviceGroup == "root")
            return "No permission to open " + device + ".";
        // With the group "dialout" the command reads "sudo usermod -aG dialout $USER". The -a
        // matters: without it, -G would replace the user's other supplementary groups. Groups are
        // taken up at login, hence the last words.
        return "No permission to open " + device + ". Add your user to the " + failure.deviceGroup +
               " group (sudo usermod -aG " + failure.deviceGroup + " $USER) and log in again.";
    case OpenError::Busy:
        // Both parts are needed: a process 4312 with an empty name gets the general sentence
        // below.
        if (failure.holderPid > 0 && !failure.holderName.empty())
            return device + " is in use by another program (" + failure.holderName + ", process " +
                   std::to_string(failure.holderPid) + ").";
        return device + " is in use by another program.";
    case OpenError::NotSerial:
        return PortName(portNumber) + " is " + device + ", which is not a serial device. " +
               kChooseThePort;
    // systemError must hold an errno value here, since strerror supplies the reason.
    case OpenError::Unusable:
        return device + " could not be opened: " + std::strerror(failure.systemError) + ".";
    case OpenError::HostUnknown: return "The host name in " + device + " does not resolve.";
    case OpenError::HostSlow:
        return "The host name in " + device + " did not resolve within 2 seconds.";
    case OpenError::ConnectionRefused: return "The connection to " + device + " was refused.";
    case OpenError::NoAnswer: return "No answer from the host of " + device + " within 2 seconds.";
    case OpenError::ServerClosed: return "The server at " + device + " closed the connection.";
    case OpenError::LineRefused:
        if (!IsNetworkAddress(device))
            return device + " refused the line settings (" + std::to_string(baud) +
                   " baud, 8 data bits, no parity, one stop bit).";
        return "The server at " + device + " refused the line settings.";
    case OpenError::NotRfc2217:
        return device + " did not answer as an RFC 2217 server; for a raw TCP port use tcp://";
    }
    // Reached only by a value that no case handles, as each case returns.
    return {};
}

}  // namespace zqv
