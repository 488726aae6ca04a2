#include "cli/output/StandardOutput.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "cli/ExitStatus.h"

namespace zqv::cli {

int LeaveAfterStandardOutput(int status)
{
    // std::cout writes through stdout's buffer (they are synchronised), so one flush of it
    // and its error flag tell of every write, also one that failed long before.
    std::cout.flush();
    // A write that failed before (a long output) left its cause in errno, unless a call since
    // put another there: the flush's own, when it fails, is surer.
    const int earlier = std::ferror(stdout) ? errno : 0;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int cause = !flushed && errno != 0 ? errno : earlier;
    if (flushed && !std::ferror(stdout) && !std::cout.fail()) return status;
    const QString why = cause != 0 ? qt_error_string(cause) : QStringLiteral("the write failed");
    std::cerr << "zqv: standard output: cannot write: " << why.toStdString() << "\n";
    return std::max(status, Leave(ExitStatus::NotWritten));
}

}  // namespace zqv::cli
