#pragma once

#include <algorithm>

namespace zqv::cli {

// The same for every subcommand; with several ports the worst (highest) wins.
enum class ExitStatus {
    Done = 0,          // done; for diff: equal
    Different = 1,     // diff found differences
    Usage = 2,         // usage error or a bad settings file
    NoFlowmeter = 3,   // no flowmeter answered (the cause on standard error)
    Refused = 4,       // the flowmeter refused some fields
    VerifyFailed = 5,  // reading back after apply found a difference
    Cancelled = 6,     // interrupted before the save went out
    NotConfirmed = 7,  // the save went out, but the flowmeter did not confirm it
};

inline ExitStatus Worst(ExitStatus a, ExitStatus b)
{
    return std::max(a, b);
}

}  // namespace zqv::cli
