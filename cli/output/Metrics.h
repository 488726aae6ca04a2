#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::cli {

// One port of a run, as the metrics tell it. Its labels are the flowmeter's serial and model
// number, byte for byte as it gave them (empty when none answered), and the port as named.
struct MeterMetrics {
    std::string serialNumber;
    std::string modelNumber;
    std::string port;
    bool reachable = false;                  // a flowmeter answered there
    std::optional<bool> matchesFile;         // check: read whole and equal to its file
    std::optional<std::size_t> differences;  // check: settings not as in its file, when it has one
    // The start (UTC) of the day the flowmeter gives as its calibration date, in seconds since
    // the epoch; none when that is no date.
    std::optional<double> calibratedAt;
};

// The check itself: when it ended, whether it read and compared every flowmeter, and how the
// flowmeters came out. Times are seconds since the epoch.
struct CheckMetrics {
    double endedAt = 0;
    bool succeeded = false;
    double lastSuccessAt = 0;  // this run's end when it succeeded; 0 when none ever did
    double durationSeconds = 0;
    std::map<std::string, std::size_t> meters;  // how many flowmeters had each result
};

// The metrics in Prometheus's text format: each metric with its HELP and TYPE lines before
// its samples, label values escaped as the format says (outside text first made UTF-8 as the
// terminal gets it: controls as \xNN, a Latin-1 byte as its character), a line feed at the end.
// The check's own metrics only with `check`.
std::string MetricsText(const std::vector<MeterMetrics>& meters,
                        const std::optional<CheckMetrics>& check);

// A label's value between its quotes: as TerminalText shows it, then backslash, double quote
// and line feed escaped.
std::string LabelValue(std::string_view text);

}  // namespace zqv::cli
