#pragma once

#include <string>

namespace zqv {

// Why a serial device did not open, for telling the user what to do about it. The port's
// fixed failure texts stay as they are; this travels beside them.
enum class OpenError {
    None,
    NoDevice,      // the port number stands for no device at all
    Missing,       // the path names nothing
    NoPermission,  // the device is there, but this user may not open it
    Busy,          // another program holds it: has it open, locked, or a UUCP lock file names it
    NotSerial,     // it opened, but it is no terminal (a regular file, /dev/null)
    Unusable,      // anything else the system refused (systemError says what)
    // A port on a serial device server:
    HostUnknown,        // the host name does not resolve
    HostSlow,           // the host name did not resolve within the look-up's bound
    ConnectionRefused,  // nothing takes connections at the address
    NoAnswer,           // the host did not answer within the connect bound
    ServerClosed,       // the server closed the connection as it opened
    LineRefused,        // the server (or a device's driver) refused the line settings; stays open
    NotRfc2217,         // rfc2217:// at a server that answered none of the line settings
};

struct OpenFailure {
    OpenError error = OpenError::None;
    std::string device;       // the path or address opened, as the user would look for it
    int systemError = 0;      // errno of the refusal, when there was one
    int holderPid = 0;        // Busy: the holding process, when it can be seen; else 0
    std::string holderName;   // its program name, when it can be seen
    std::string deviceGroup;  // NoPermission: the group that may open the device, if known
};

}  // namespace zqv
