#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// A port on a serial device server, named where a device path would be:
// "tcp://HOST:PORT" carries the bytes as they are (the server's own configuration sets the
// line); "rfc2217://HOST:PORT" is Telnet with the COM-PORT-OPTION, which sets the line from
// here. HOST may be a name, an IPv4 address or an IPv6 address in brackets.
enum class NetworkScheme { Tcp, Rfc2217 };

struct NetworkAddress {
    NetworkScheme scheme = NetworkScheme::Tcp;
    std::string host;
    std::string port;  // digits, 1 to 65535
};

// True for anything that starts with one of the two schemes, well formed or not: such a port
// is never looked for among the devices.
bool IsNetworkAddress(std::string_view text);

// Empty when the text is no well-formed address; `problem`, when given, then says what is
// missing or wrong, in words for the user ("no port number after the host", say).
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text,
                                                  std::string* problem = nullptr);

}  // namespace zqv
