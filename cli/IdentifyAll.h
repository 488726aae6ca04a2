#pragma once

#include "cli/Options.h"

namespace zqv::cli {

// identify: with --all, the window's Find: every port asked at once whether a flowmeter is
// there, by the one search both programs share (held ports are never opened), and the serial
// and model number of each that answers. With --port, the read of RunOnPorts.
int RunIdentify(const Options& options);

}  // namespace zqv::cli
