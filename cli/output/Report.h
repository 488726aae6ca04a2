#pragma once

#include <QJsonArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/jobs/PortJob.h"

namespace zqv::cli {

// "-" for a file: standard input, or standard output.
inline constexpr std::string_view kStandardStream = "-";

// Whether the ports are not counted out on the command line (--all, --ports-from), so that
// their number may change from one run to the next.
bool PortCountVaries(const Options& options);

// With several ports, or all there are or a port list's, -o names a folder however many
// devices answer.
bool OutputIsFolder(const Options& options, bool several);

// An array as --json prints it.
std::string JsonText(const QJsonArray& array);

// Writes each port's file, prints its results and errors (as text, or as one JSON array), the
// summary table of several ports, and gives the most serious status.
int ReportOutcomes(const Options& options, const std::vector<PortJob>& jobs,
                   std::vector<PortOutcome>& outcomes);

}  // namespace zqv::cli
