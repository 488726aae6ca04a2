#include "cli/Ports.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "serial/PortDevices.h"

namespace zqv::cli {
namespace {

constexpr int kPorts = 8;

std::optional<int> PortNumber(std::string_view value)
{
    if (value.size() > 3 && std::equal(value.begin(), value.begin() + 3, "com", [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
        value.remove_prefix(3);
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > kPorts)
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<std::vector<ChosenPort>> ChoosePorts(const std::vector<std::string>& values,
                                                   std::string& error)
{
    std::vector<ChosenPort> chosen;
    std::set<int> taken;
    std::vector<std::string> paths;
    for (const std::string& value : values) {
        if (const auto number = PortNumber(value)) {
            if (!taken.insert(*number).second) {
                error = "--port: COM" + std::to_string(*number) + " is named twice";
                return std::nullopt;
            }
            chosen.push_back({value, *number});
        } else if (value.starts_with('/')) {
            paths.push_back(value);
        } else {
            error = "--port: \"" + value + "\" is not COM1 to COM8, a number 1 to 8 or a device path";
            return std::nullopt;
        }
    }
    for (const std::string& path : paths) {
        int number = 0;
        for (int n = 1; n <= kPorts && number == 0; ++n) {
            if (DevicePathForPort(n) == path) number = n;
        }
        if (number != 0 && taken.contains(number)) {
            error = "--port: " + path + " is named twice";
            return std::nullopt;
        }
        for (int n = 1; n <= kPorts && number == 0; ++n) {
            if (!taken.contains(n) &&
                std::none_of(paths.begin(), paths.end(), [&](const std::string& p) { return DevicePathForPort(n) == p; }))
                number = n;
        }
        if (number == 0) {
            error = "--port: at most eight ports at once";
            return std::nullopt;
        }
        SetPortDevice(number, path);
        taken.insert(number);
        chosen.push_back({path, number});
    }
    return chosen;
}

std::vector<PortRow> PortTable()
{
    std::vector<PortRow> rows;
    for (int n = 1; n <= kPorts; ++n) {
        PortRow row{"COM" + std::to_string(n), DevicePathForPort(n)};
        row.present = access(row.device.c_str(), F_OK) == 0;
        row.canOpen = access(row.device.c_str(), R_OK | W_OK) == 0;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace zqv::cli
