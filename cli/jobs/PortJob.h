#pragma once

#include <QJsonObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cli/ApprovedFiles.h"
#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "serial/CancelSignal.h"
#include "history/HistoryRecord.h"
#include "settingsfile/CalibrationDate.h"
#include "settingsfile/SettingsRecord.h"

namespace zqv::cli {

// One command on one port. Each runs on a thread of its own, with its own window, form and
// line: nothing in it is shared with the other ports' jobs.
struct PortJob {
    Command command = Command::Read;
    std::string portLabel;  // COMn, or the device path the user gave
    int portNumber = 0;     // the port the operations open: COMn, or past COM8 (JobPortLine)
    SettingsRecord file;    // diff, apply
    std::string fileName;   // its name, as the user gave it
    const ApprovedFiles* approved = nullptr;   // check: the folder's files
    bool verify = false;                       // apply
    bool dryRun = false;                       // apply: the differences only, nothing sent
    int calibrationOlderThan = -1;             // check: days; -1: not asked
    DateOrder dateOrder = DateOrder::Unknown;  // check: how a date with slashes reads
    // check: the day the calibration dates are counted to, the same for every port of a run
    // (and taken once: the local time zone is read by one thread alone).
    std::chrono::year_month_day today{};
    std::function<void(const std::string&)> progress;  // "step 2 of 3: send"; may be empty
    // apply without --yes: asked with the flowmeter and its changes after the read; true sends.
    std::function<bool(const std::string&)> ask;
    std::function<void(const std::string&)> exchanged;  // each exchange (-v); may be empty
    CancelToken cancel;  // raised by Ctrl+C: the operation ends as Escape ends it in the window
};

struct PortOutcome {
    ExitStatus status = ExitStatus::Done;
    std::string serialNumber;
    std::string result;         // a word or two for the summary table
    std::string text;           // the results, for standard output
    QJsonObject json;           // the same, machine-readable (identify, diff)
    std::string errors;         // for standard error
    bool notFound = false;      // nothing answered at the port's first probe
    bool missedFields = false;  // read: the text lacks fields the flowmeter should have given
    // For the metrics: whether a flowmeter answered, its model number, and (check) whether it
    // was read whole and matches its file, and in how many settings it differs from one.
    bool answered = false;
    std::string modelNumber;
    std::optional<bool> matchesFile;
    std::optional<std::size_t> differences;
    std::optional<std::chrono::sys_days> calibratedOn;  // the calibration date, where it is one
    // The change the job made, as the history keeps it (its link too, once appended): the
    // record that --record writes.
    std::optional<HistoryRecord> change;
};

PortOutcome RunPortJob(const PortJob& job);

}  // namespace zqv::cli
