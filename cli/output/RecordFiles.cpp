#include "cli/output/RecordFiles.h"

#include <QDir>

#include <map>

#include "cli/output/Report.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

namespace zqv::cli {
namespace {

bool RecordIsFolder(const Options& options, bool several)
{
    return several || PortCountVaries(options);
}

}  // namespace

RecordOptions RecordOptionsOf(const Options& options)
{
    RecordOptions record;
    record.operatorName = options.operatorName;
    record.paper = PaperNamed(options.paper).value_or(Paper::FromLocale);
    record.creator = std::string("zqv ") + ZQV_VERSION;
    return record;
}

std::string CheckRecordOutput(const Options& options, bool several)
{
    if (options.record.empty() || !RecordIsFolder(options, several)) return {};
    if (!QDir().mkpath(QString::fromStdString(options.record)))
        return options.record + ": not a folder, and none could be made there";
    return {};
}

void WriteRecords(const Options& options, const std::vector<PortJob>& jobs,
                  std::vector<PortOutcome>& outcomes)
{
    if (options.record.empty()) return;
    const bool folder = RecordIsFolder(options, jobs.size() > 1);
    std::map<std::string, int> serials;
    for (const PortOutcome& outcome : outcomes)
        if (outcome.change) ++serials[outcome.change->serialNumber];
    const RecordOptions recordOptions = RecordOptionsOf(options);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        PortOutcome& outcome = outcomes[i];
        if (!outcome.change) {
            if (!folder) outcome.errors += options.record + ": not written: nothing was changed\n";
            continue;
        }
        const std::string& serial = outcome.change->serialNumber;
        const QString path = folder ? QDir(QString::fromStdString(options.record))
                                          .filePath(FileNameFor(serial, jobs[i].portLabel,
                                                                serials.at(serial) > 1, ".pdf"))
                                    : QString::fromStdString(options.record);
        if (const std::string error =
                SaveRecordPdf(path, RecordPdf(*outcome.change, recordOptions));
            !error.empty()) {
            outcome.errors += error + "\n";
            outcome.status = Worst(outcome.status, ExitStatus::Usage);
            outcome.result = outcome.result.empty() ? "record not written"
                                                    : outcome.result + ", record not written";
        }
    }
}

}  // namespace zqv::cli
