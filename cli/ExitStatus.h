#pragma once

#include <algorithm>
#include <string_view>

namespace zqv::cli {

// The same for every subcommand. A run with several kinds, on one port or several, leaves
// with the most serious (the highest); its results on each port and field tell all of them.
enum class ExitStatus {
    Done = 0,
    Different = 1,
    Usage = 2,
    NoFlowmeter = 3,
    Refused = 4,
    VerifyFailed = 5,
    Cancelled = 6,
    NotConfirmed = 7,
    NotWritten = 8,
    NoResources = 9,
    Interrupted = 130,  // never returned: the shell's status once a second Ctrl+C ends zqv
};

// What each status says, for the help and the manual page.
struct ExitStatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};
inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {ExitStatus::Done, "everything asked was done and confirmed (diff: equal)"},
    {ExitStatus::Different,
     "diff (or apply --dry-run) found differences; check: a flowmeter differs, has no file or "
     "is due for calibration; history --verify: a link does not hold"},
    {ExitStatus::Usage,
     "usage error, a bad settings file, or a flowmeter that is not the one read or has no "
     "change to undo; nothing was sent"},
    {ExitStatus::NoFlowmeter,
     "no flowmeter answered, it stopped answering, or the line was lost; nothing more was "
     "written then"},
    {ExitStatus::Refused,
     "the flowmeter refused some fields, a query, the factory settings or the sample rate put "
     "back (named on standard error)"},
    {ExitStatus::VerifyFailed,
     "--verify found a difference or could not read back; or the read back after a confirmed "
     "save (apply --verify, default) was cancelled"},
    {ExitStatus::Cancelled,
     "cancelled (Ctrl+C or the question declined); saved settings "
     "unchanged"},
    {ExitStatus::NotConfirmed,
     "the save went out, but the flowmeter did not confirm it; or it was kept back, as 2 ms "
     "may be left from an earlier operation"},
    {ExitStatus::NotWritten,
     "a file or standard output could not be written whole (named on standard error, with why); "
     "a file that was there is kept as it was"},
    {ExitStatus::NoResources,
     "the system ran out of what a run needs: it would not start every job (a process limit "
     "reached), or had no more open files for a port; named on standard error; a port whose "
     "job did not start, or that could not be opened, was not written to"},
    {ExitStatus::Interrupted, "a second Ctrl+C ended zqv at once"},
};

inline ExitStatus Worst(ExitStatus a, ExitStatus b)
{
    return std::max(a, b);
}

// The status as main returns it.
inline int Leave(ExitStatus status)
{
    return static_cast<int>(status);
}

}  // namespace zqv::cli
