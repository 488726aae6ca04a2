#pragma once

#include <QByteArray>

#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/jobs/PortJob.h"
#include "record/RecordPdf.h"

namespace zqv::cli {

// The PDF's operator and paper as the options give them, written by this zqv.
RecordOptions RecordOptionsOf(const Options& options);

// --record names a folder when -o would: several ports, --all or a port list. The folder is
// made now, so that no change goes without its record for want of it; empty, or the usage
// error.
std::string CheckRecordOutput(const Options& options, bool several);

// --record: the PDF of each port's change, beside its results; a record that cannot be written
// is said on the port's errors and makes the run fail (exit status 2), the change made or not.
void WriteRecords(const Options& options, const std::vector<PortJob>& jobs,
                  std::vector<PortOutcome>& outcomes);

}  // namespace zqv::cli
