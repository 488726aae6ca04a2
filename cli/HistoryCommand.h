#pragma once

#include <vector>

#include "cli/Options.h"
#include "history/HistoryRecord.h"

namespace zqv::cli {

// zqv history: the recorded changes, newest first, as lines or JSON; with --show N the
// settings from before the Nth as a settings file.
// With --verify, whether every line follows the one before it.
int ShowHistory(const Options& options);

// The records as zqv history lists and numbers them: newest first, of --serial and --port.
std::vector<HistoryRecord> ListedRecords(const Options& options,
                                         std::vector<HistoryRecord> records);

}  // namespace zqv::cli
