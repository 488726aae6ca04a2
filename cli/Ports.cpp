#include "cli/Ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <set>

#include "serial/NetworkAddress.h"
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

// The device a path finally names, links and all, so that two spellings of it compare equal.
std::string SameDeviceKey(const std::string& path)
{
    if (IsNetworkAddress(path)) return path;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error || resolved.empty() ? path : resolved.string();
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

std::optional<std::vector<ChosenPort>> ChoosePorts(const std::vector<std::string>& values,
                                                   std::string& error)
{
    // One look at the devices: a port named by number keeps the device it stands for now,
    // even when a device path named after it is put on a port before it.
    const std::vector<PortAssignment> now = AssignPorts();
    const auto pathOf = [&](int number) { return now[std::size_t(number - kFirstPort)].path; };

    std::vector<ChosenPort> chosen;
    std::set<int> taken;
    std::vector<std::string> paths;
    for (std::string value : values) {
        // A relative path names a device too (ttyS0 from /dev, ./flowmeter): the same device
        // seen from any folder.
        if (!PortNumber(value) && !NamesDevice(value) &&
            (value.find('/') != std::string::npos || std::filesystem::exists(value)))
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
        } else if (NamesDevice(value)) {
            if (std::string problem = AddressProblem(value); !problem.empty()) {
                error = "--port: " + value + ": " + problem;
                return std::nullopt;
            }
            paths.push_back(value);
        } else {
            error = "--port: \"" + value +
                    "\" is not COM1 to COM8, a number 1 to 8, an existing device path or a "
                    "network address";
            return std::nullopt;
        }
    }
    for (const std::string& path : paths) {
        int number = 0;
        for (int n = kFirstPort; n <= kLastPort && number == 0; ++n) {
            if (pathOf(n) == path) number = n;
        }
        if (number != 0 && taken.contains(number)) {
            error = "--port: " + path + " is named twice";
            return std::nullopt;
        }
        for (int n = kFirstPort; n <= kLastPort && number == 0; ++n) {
            if (!taken.contains(n) &&
                std::find(paths.begin(), paths.end(), pathOf(n)) == paths.end())
                number = n;
        }
        if (number == 0) {
            error = "--port: at most eight ports at once";
            return std::nullopt;
        }
        taken.insert(number);
        chosen.push_back({path, number});
    }
    // Two jobs on one device would have the second refused as busy by the first.
    std::vector<std::string> devices;
    for (const ChosenPort& port : chosen) {
        const std::string path = NamesDevice(port.label) ? port.label : pathOf(port.number);
        devices.push_back(path.empty() ? std::string() : SameDeviceKey(path));
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        for (std::size_t j = i + 1; j < chosen.size(); ++j) {
            if (devices[i].empty() || devices[i] != devices[j]) continue;
            error =
                "--port: " + chosen[i].label + " and " + chosen[j].label + " are the same device";
            return std::nullopt;
        }
    }
    // The mapping is process-wide and nothing here is stored: set before any job starts,
    // it holds while they run.
    for (ChosenPort& port : chosen)
        SetPortDevice(port.number, NamesDevice(port.label) ? port.label : pathOf(port.number));
    return chosen;
}

bool NamesPort(const std::string& value, const PortRow& row)
{
    if (const auto number = PortNumber(value)) return PortName(*number) == row.port;
    return !row.device.empty() && SameDeviceKey(value) == SameDeviceKey(row.device);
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
