#pragma once

#include "cli/Options.h"

namespace zqv::cli {

// zqv history: the recorded changes, newest first, as lines or JSON; with --show N the
// settings from before the Nth as a settings file.
int ShowHistory(const Options& options);

}  // namespace zqv::cli
