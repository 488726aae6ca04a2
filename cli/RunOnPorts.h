#pragma once

#include "cli/Options.h"

namespace zqv::cli {

// A command on the flowmeters of its ports: the settings file checked, the ports chosen and
// confirmed, one job per port at once, and their report.
int RunOnPorts(const Options& options);

}  // namespace zqv::cli
