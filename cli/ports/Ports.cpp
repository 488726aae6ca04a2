#include "cli/ports/Ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "serial/network/NetworkAddress.h"
#include "serial/network/NetworkLine.h"
#include "serial/network/NetworkSocket.h"
#include "serial/PortCheck.h"
#include "serial/PortAssignment.h"

namespace zqv::cli {
namespace {

std::optional<int> PortNumber(std::string_view value)
{
    if (value.size() > 3 && std::equal(value.begin(), value.begin() + 3, "com", [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
        value.remove_prefix(3);
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || !IsPortNumber(number))
        return std::nullopt;
    return number;
}

// A value that names the port's device itself: a device path or a device server's address.
bool NamesDevice(std::string_view value)
{
    return value.starts_with('/') || IsNetworkAddress(value);
}

// What is wrong with a network address, empty for a well-formed one and for anything else.
std::string AddressProblem(const std::string& value)
{
    std::string problem;
    if (IsNetworkAddress(value)) ParseNetworkAddress(value, &problem);
    return problem;
}

// A host's addresses, looked up once a run however many ports name it: a name that does not
// resolve costs the look-up's bound once, not once for each of a plant's ports.
std::vector<std::string> ResolvedOnce(const NetworkAddress& address)
{
    static std::mutex mutex;
    static std::map<std::string, std::vector<std::string>> resolved;
    const std::lock_guard lock(mutex);
    const auto [at, added] = resolved.try_emplace(address.host);
    if (added)
        at->second = HostAddresses(address, std::chrono::milliseconds(NetworkLine::kResolveMs));
    return at->second;
}

// The names of the device a value finally names, so that two spellings of one device share
// a name: a path with its links resolved; for a device server's port, each address its host
// resolves to with the port number (localhost and 127.0.0.1 are one server), whatever the
// scheme, or the host as written when it does not resolve.
std::vector<std::string> DeviceKeys(const std::string& value)
{
    if (IsNetworkAddress(value)) {
        const auto address = ParseNetworkAddress(value);
        if (!address) return {value};
        std::vector<std::string> keys;
        for (const std::string& host : ResolvedOnce(*address))
            keys.push_back("[" + host + "]:" + address->port);
        if (keys.empty()) keys.push_back(address->host + ":" + address->port);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(value, error);
    return {error || resolved.empty() ? value : resolved.string()};
}

bool SameDevice(const std::string& a, const std::string& b)
{
    const std::vector<std::string> keysA = DeviceKeys(a);
    const std::vector<std::string> keysB = DeviceKeys(b);
    return std::find_first_of(keysA.begin(), keysA.end(), keysB.begin(), keysB.end()) !=
           keysA.end();
}

std::string WhyNot(const OpenFailure& failure)
{
    switch (failure.error) {
    case OpenError::None:
    case OpenError::NoDevice:
    case OpenError::Missing: return {};
    case OpenError::NoPermission:
        return failure.deviceGroup.empty() || failure.deviceGroup == "root"
                   ? "no permission"
                   : "no permission (group " + failure.deviceGroup + ")";
    case OpenError::Busy:
        if (failure.holderPid > 0 && !failure.holderName.empty())
            return "in use by " + failure.holderName + ", process " +
                   std::to_string(failure.holderPid);
        return "in use by another program";
    case OpenError::NotSerial: return "not a serial device";
    case OpenError::Unusable: return std::strerror(failure.systemError);
    case OpenError::HostUnknown:
    case OpenError::HostSlow:
    case OpenError::NotRfc2217:
    case OpenError::ConnectionRefused:
    case OpenError::NoAnswer:
    case OpenError::ServerClosed:
    case OpenError::LineRefused: return {};  // a network port is listed, never tried
    }
    return {};
}

}  // namespace

std::string PortValueProblem(const std::string& value)
{
    if (std::string problem = AddressProblem(value); !problem.empty())
        return value + ": " + problem;
    if (PortNumber(value) || NamesDevice(value) || value.find('/') != std::string::npos ||
        std::filesystem::exists(value))
        return {};
    return "\"" + value +
           "\" is not COM1 to COM8, a number 1 to 8, an existing device path or a network address";
}

std::optional<std::vector<ChosenPort>> ChoosePorts(const std::vector<std::string>& values,
                                                   std::string& error,
                                                   const std::vector<std::string>& origins)
{
    // One look at the devices: a port named by number keeps the device it stands for now.
    const std::vector<PortAssignment> now = AssignPorts();
    const auto pathOf = [&](int number) { return now[std::size_t(number - kFirstPort)].path; };

    std::vector<ChosenPort> chosen;
    std::set<int> taken;
    int nextOwnNumber = kLastPort + 1;
    for (std::string value : values) {
        if (const std::string problem = PortValueProblem(value); !problem.empty()) {
            error = "--port: " + problem;
            return std::nullopt;
        }
        // A relative path names a device too (ttyS0 from /dev, ./flowmeter): the same device
        // seen from any folder.
        if (!PortNumber(value) && !NamesDevice(value))
            value = std::filesystem::absolute(value).lexically_normal().string();
        if (const auto number = PortNumber(value)) {
            if (!taken.insert(*number).second) {
                error = "--port: COM" + std::to_string(*number) + " is named twice";
                return std::nullopt;
            }
            // The profile's [Ports] entry it stands for is checked as if given here.
            if (std::string problem = AddressProblem(pathOf(*number)); !problem.empty()) {
                error = "--port: " + PortName(*number) + " is " + pathOf(*number) +
                        " ([Ports]): " + problem;
                return std::nullopt;
            }
            chosen.push_back({PortName(*number), *number});  // 3 and com3 are shown as COM3
        } else {
            chosen.push_back({value, nextOwnNumber++});
        }
    }
    // Two jobs on one device would have the second refused as busy by the first. Sorted by
    // device, so that a plant's hundreds of ports are compared in one pass.
    std::vector<std::pair<std::string, std::size_t>> devices;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const std::string path =
            IsPortNumber(chosen[i].number) ? pathOf(chosen[i].number) : chosen[i].label;
        if (path.empty()) continue;
        for (std::string& key : DeviceKeys(path)) devices.emplace_back(std::move(key), i);
    }
    std::sort(devices.begin(), devices.end());
    const auto listed = [&](std::size_t i) { return i < origins.size() && !origins[i].empty(); };
    const auto named = [&](std::size_t i) {
        return listed(i) ? origins[i] + " (" + chosen[i].label + ")" : chosen[i].label;
    };
    for (std::size_t d = 1; d < devices.size(); ++d) {
        const auto [first, second] = std::minmax(devices[d - 1].second, devices[d].second);
        if (devices[d - 1].first != devices[d].first || first == second) continue;
        error = (listed(first) || listed(second) ? "" : "--port: ") + named(first) + " and " +
                named(second) + " are the same device";
        return std::nullopt;
    }
    // The mapping is process-wide and nothing here is stored: set before any job starts,
    // it holds while they run.
    for (ChosenPort& port : chosen)
        SetPortDevice(port.number, IsPortNumber(port.number) ? pathOf(port.number) : port.label);
    return chosen;
}

bool SamePort(const std::string& a, const std::string& b)
{
    const auto numberA = PortNumber(a);
    const auto numberB = PortNumber(b);
    if (numberA || numberB) return numberA == numberB;
    return SameDevice(a, b);
}

bool NamesPort(const std::string& value, const PortRow& row)
{
    if (const auto number = PortNumber(value)) return PortName(*number) == row.port;
    return !row.device.empty() && SameDevice(value, row.device);
}

std::vector<PortRow> PortTable()
{
    std::vector<PortRow> rows;
    int number = kFirstPort;
    for (const PortAssignment& port : AssignPorts()) {
        PortRow row;
        row.port = PortName(number++);
        row.device = port.path;
        if (port.device) row.description = Describe(*port.device);
        if (IsNetworkAddress(port.path)) {
            // Looking would take the server's port from whoever uses it: listed, not tried.
            std::string problem;
            const auto address = ParseNetworkAddress(port.path, &problem);
            row.description = !address ? "network port"
                              : address->scheme == NetworkScheme::Rfc2217
                                  ? "network port (RFC 2217)"
                                  : "network port (raw TCP)";
            // A malformed address has nothing to try: it is no port, and says why.
            row.tried = !address.has_value();
            row.whyNot = problem;
            rows.push_back(row);
            continue;
        }
        const OpenFailure check = CheckPortDevice(port.path);
        row.present = check.error != OpenError::NoDevice && check.error != OpenError::Missing;
        row.canOpen = check.error == OpenError::None;
        row.whyNot = WhyNot(check);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace zqv::cli
