#include "cli/output/RunMetrics.h"

#include <algorithm>
#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/output/Metrics.h"
#include "cli/output/MetricsFile.h"
#include "cli/output/TerminalText.h"
#include "settingsfile/WholeFile.h"

namespace zqv::cli {
namespace {

double SecondsSinceEpoch(std::chrono::system_clock::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace

int WriteRunMetrics(const Options& options, const std::vector<std::string>& ports,
                    const std::vector<PortOutcome>& outcomes, int status,
                    std::chrono::steady_clock::time_point started)
{
    const bool check = options.command == Command::Check;
    std::vector<MeterMetrics> meters;
    std::optional<CheckMetrics> run;
    if (check) run.emplace();
    for (std::size_t i = 0; i < ports.size() && i < outcomes.size(); ++i) {
        const PortOutcome& outcome = outcomes[i];
        std::optional<double> calibratedAt;
        if (outcome.calibratedOn)
            calibratedAt =
                std::chrono::duration<double>(outcome.calibratedOn->time_since_epoch()).count();
        // read tells who answered where, and its identity; check how it compares too.
        meters.push_back({outcome.serialNumber, outcome.modelNumber, ports[i], outcome.answered,
                          check ? outcome.matchesFile : std::nullopt,
                          check ? outcome.differences : std::nullopt, calibratedAt});
        if (check) ++run->meters[outcome.result.empty() ? "not read whole" : outcome.result];
    }
    const QString path = QString::fromStdString(options.metrics);
    if (run) {
        run->endedAt = SecondsSinceEpoch(std::chrono::system_clock::now());
        run->durationSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A check succeeds when it read every flowmeter and compared it with its file, whatever
        // it found: a meter that differs is told by its own metrics.
        run->succeeded = !ports.empty() && (status == Leave(ExitStatus::Done) ||
                                            status == Leave(ExitStatus::Different));
        run->lastSuccessAt = run->succeeded ? run->endedAt : LastSuccessIn(path);
    }
    // Whole or not at all: the node exporter's scrape sees the old file or the new one.
    const std::string text = MetricsText(meters, run);
    if (const std::string error = WriteWholeFile(path, QByteArrayView(text.data(), text.size()));
        !error.empty()) {
        std::cerr << "zqv: " << TerminalText(options.metrics) << ": " << TerminalText(error)
                  << "; no metrics were written\n";
        return std::max(status, Leave(ExitStatus::NotWritten));
    }
    return status;
}

}  // namespace zqv::cli
