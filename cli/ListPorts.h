#pragma once

#include "cli/Options.h"

namespace zqv::cli {

// zqv ports: the table of COM1 to COM8, as text or JSON.
int ListPorts(const Options& options);

}  // namespace zqv::cli
