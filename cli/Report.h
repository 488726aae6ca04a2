#pragma once

#include <QJsonArray>

#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/jobs/PortJob.h"

namespace zqv::cli {

// "-" for a file: standard input, or standard output.
inline constexpr std::string_view kStandardStream = "-";

// With several ports, or all there are, -o names a folder however many devices answer.
bool OutputIsFolder(const Options& options, bool several);

// An array as --json prints it.
std::string JsonText(const QJsonArray& array);

// Writes each port's file, prints its results and errors (as text, or as one JSON array), the
// summary table of several ports, and gives the most serious status.
int ReportOutcomes(const Options& options, const std::vector<PortJob>& jobs,
                   std::vector<PortOutcome>& outcomes);

}  // namespace zqv::cli
