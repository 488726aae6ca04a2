#pragma once

namespace zqv::cli {

// What zqv printed is only out once standard output took it: a full disk or /dev/full fails
// the write, or the flush at the end. Flushes it, and on failure says so on standard error
// and leaves with NotWritten (or `status`, when that is more serious).
int LeaveAfterStandardOutput(int status);

}  // namespace zqv::cli
