/*
 * Turns the outcome of a run into one Prometheus text. MetricsText walks a table of per-port
 * metrics, asks each row's function for every port's value, and puts the samples under one header;
 * the check's own metrics follow when there are any. Values pass through Number and label values
 * through LabelValue, so what a flowmeter answered cannot break a line. Nothing is kept between
 * calls.
 */
#include "cli/output/Metrics.h"

#include <charconv>

#include "cli/output/TerminalText.h"

namespace zqv::cli {
namespace {

// A sample's value in plain decimals, as short as reads back to the same double: 1, 0, 19, a
// timestamp with its milliseconds (1767520800.125). The values here are far from the sizes
// where fixed notation grows long.
std::string Number(double value)
{
    // Room for any finite double in fixed notation: the largest has 309 digits before the point,
    // the smallest needs about 324 after it. That is why the error code of to_chars is not looked
    // at.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

// Must come just before the samples of the same name, and once for each metric, since the format
// wants a metric's lines in one group.
void Family(std::string& text, const char* name, const char* help)
{
    text += std::string("# HELP ") + name + " " + help + "\n";
    text += std::string("# TYPE ") + name + " gauge\n";
}

// One metric of every port that has a value for it; a metric with no value anywhere is left
// out, HELP and TYPE too.
struct MeterFamily {
    const char* name;
    const char* help;
    std::optional<double> (*value)(const MeterMetrics&);
};
// A new per-port metric needs only a row here. The order of the rows is the order in the text.
constexpr MeterFamily kMeterFamilies[] = {
    {"zqv_meter_reachable",
     "Whether the flowmeter at the port answered the last run's read (1) or not (0).",
     [](const MeterMetrics& m) -> std::optional<double> { return m.reachable ? 1 : 0; }},
    {"zqv_meter_matches_file",
     "Whether the flowmeter was read whole and every setting is as in its approved settings "
     "file (1), or not: it differs, has no file, or some settings could not be read (0).",
     [](const MeterMetrics& m) -> std::optional<double> {
         // Asks whether there is a value, not whether it is true: a held false must give the
         // sample 0, while none leaves the port out.
         if (!m.matchesFile) return std::nullopt;
         return *m.matchesFile ? 1 : 0;
     }},
    {"zqv_meter_differences",
     "How many of the flowmeter's settings differ from its approved settings file.",
     [](const MeterMetrics& m) -> std::optional<double> {
         if (!m.differences) return std::nullopt;
         return double(*m.differences);
     }},
    {"zqv_meter_calibration_timestamp_seconds",
     "When the flowmeter was calibrated: the start (UTC) of the day it gives as its calibration "
     "date, in seconds since the epoch (left out when that is no date).",
     [](const MeterMetrics& m) { return m.calibratedAt; }},
};

// Ports where no flowmeter answered have empty serial and model numbers, so the port label is what
// keeps their samples apart.
std::string MeterLabels(const MeterMetrics& meter)
{
    return "{serial_number=\"" + LabelValue(meter.serialNumber) + "\",model_number=\"" +
           LabelValue(meter.modelNumber) + "\",port=\"" + LabelValue(meter.port) + "\"}";
}

void CheckFamilies(std::string& text, const CheckMetrics& check)
{
    Family(text, "zqv_check_success",
           "Whether the last check read every flowmeter and compared it with its file (1) or "
           "failed (0).");
    text += "zqv_check_success " + Number(check.succeeded ? 1 : 0) + "\n";
    Family(text, "zqv_check_last_run_timestamp_seconds",
           "When the last check ended, in seconds since the epoch.");
    text += "zqv_check_last_run_timestamp_seconds " + Number(check.endedAt) + "\n";
    Family(text, "zqv_check_last_success_timestamp_seconds",
           "When the last check that read every flowmeter and compared it with its file ended, "
           "in seconds since the epoch (0: none has yet).");
    text += "zqv_check_last_success_timestamp_seconds " + Number(check.lastSuccessAt) + "\n";
    Family(text, "zqv_check_duration_seconds", "How long the last check took, in seconds.");
    text += "zqv_check_duration_seconds " + Number(check.durationSeconds) + "\n";
    // Without results no header is written either, so that it never stands without samples.
    if (check.meters.empty()) return;
    Family(text, "zqv_check_meters",
           "How many flowmeters the last check found with each result (same, differs, no file, "
           "no flowmeter, ...).");
    for (const auto& [result, count] : check.meters)
        text += "zqv_check_meters{result=\"" + LabelValue(result) + "\"} " + Number(double(count)) +
                "\n";
}

}  // namespace

std::string LabelValue(std::string_view text)
{
    std::string escaped;
    for (const char c : TerminalText(text)) {
        // Escaping comes after TerminalText, so the backslashes it adds are doubled too: a control
        // shown as \x01 is written \\x01, and reads back as \x01.
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return escaped;
}

std::string MetricsText(const std::vector<MeterMetrics>& meters,
                        const std::optional<CheckMetrics>& check)
{
    std::string text;
    for (const MeterFamily& family : kMeterFamilies) {
        // Gathered apart from the text, as only after the last port is it known whether the header
        // is wanted.
        std::string samples;
        for (const MeterMetrics& meter : meters) {
            if (const std::optional<double> value = family.value(meter))
                samples += family.name + MeterLabels(meter) + " " + Number(*value) + "\n";
        }
        if (samples.empty()) continue;
        Family(text, family.name, family.help);
        text += samples;
    }
    if (check) CheckFamilies(text, *check);
    return text;
}

}  // namespace zqv::cli
