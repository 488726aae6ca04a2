#include "serial/network/NetworkAddress.h"

#include <charconv>

namespace zqv {
namespace {

constexpr std::string_view kTcp = "tcp://";
constexpr std::string_view kRfc2217 = "rfc2217://";

bool IsPortNumber(std::string_view digits)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The end check refuses trailing text such as 80a, and the error check refuses numbers too
    // large for unsigned. Leading zeros pass.
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
           number >= 1 && number <= 65535;
}

}  // namespace

bool IsNetworkAddress(std::string_view text)
{
    return text.starts_with(kTcp) || text.starts_with(kRfc2217);
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string* problem)
{
    const auto refuse = [problem](const char* why) -> std::optional<NetworkAddress> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    NetworkAddress address;
    if (text.starts_with(kTcp)) {
        text.remove_prefix(kTcp.size());
    } else if (text.starts_with(kRfc2217)) {
        address.scheme = NetworkScheme::Rfc2217;
        text.remove_prefix(kRfc2217.size());
    } else {
        return refuse("it does not begin with tcp:// or rfc2217://");
    }
    // The port comes after the last colon, outside an IPv6 address's brackets.
    const std::size_t colon = text.rfind(':');
    // In [::1] the last colon lies inside the brackets and is no port separator. [::1]:4000 does
    // not end with a bracket, so it splits into [::1] and 4000.
    if (colon == std::string_view::npos || (text.starts_with('[') && text.ends_with(']')))
        return refuse("no port number after the host (HOST:PORT)");
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        // Without brackets, ::1:4000 could be an address with a port or just a longer address.
        return refuse("an IPv6 address needs its brackets ([ADDRESS]:PORT)");
    }
    if (host.empty()) return refuse("no host before the port number");
    // Also catches stray brackets, a path or a user name before the host.
    if (host.find_first_of("/[]@ ") != std::string_view::npos)
        return refuse("the host has a character no host name has");
    if (port.empty()) return refuse("no port number after the host (HOST:PORT)");
    if (!IsPortNumber(port)) return refuse("the port number is not one from 1 to 65535");
    address.host = host;
    address.port = port;
    return address;
}

}  // namespace zqv
