#pragma once

#include "cli/Options.h"

namespace zqv::cli {

// zqv record N: the PDF record of the Nth change zqv history lists.
int WriteRecord(const Options& options);

}  // namespace zqv::cli
