#pragma once

#include <chrono>
#include <vector>

#include "cli/Options.h"
#include "cli/jobs/PortJob.h"

namespace zqv::cli {

// --metrics FILE of read and check: each port as its outcome tells it, and (check) the run's
// end, duration, success and results; a failed check keeps the last success of the file that
// was there. A run stopped before any port (a usage error) has no ports, and is told all the
// same. Gives `status`, or NotWritten when the metrics could not be written (told on standard
// error) and nothing more serious happened.
int WriteRunMetrics(const Options& options, const std::vector<std::string>& ports,
                    const std::vector<PortOutcome>& outcomes, int status,
                    std::chrono::steady_clock::time_point started);

}  // namespace zqv::cli
