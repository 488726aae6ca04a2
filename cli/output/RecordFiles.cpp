/*
 * Writes a PDF record for each port whose outcome holds a change, either to the one file named or
 * into a folder. CheckRecordOutput belongs before the changes, as it makes the folder;
 * WriteRecords comes after them and adds its failures to the outcomes. Both decide between file
 * and folder through RecordIsFolder.
 */
#include "cli/output/RecordFiles.h"

#include <QDir>

#include "cli/ApprovedFiles.h"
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

// `several` has to agree with the jobs.size() > 1 of WriteRecords, or the folder it writes to may
// not have been made. A folder already there is no error.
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
    // Named as read -o FOLDER names its files, among the flowmeters that were changed.
    std::vector<std::pair<std::string, std::string>> changed;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (outcomes[i].change)
            changed.emplace_back(outcomes[i].change->serialNumber, jobs[i].portLabel);
    const std::vector<QString> names = ApprovedFileNames(changed);
    const RecordOptions recordOptions = RecordOptionsOf(options);
    // Counts changed ports only, as `names` does: if ports 0 and 2 of three changed, they take
    // names[0] and names[1].
    std::size_t next = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        PortOutcome& outcome = outcomes[i];
        if (!outcome.change) {
            // Said only for a single file, and the status stays as it was.
            if (!folder) outcome.errors += options.record + ": not written: nothing was changed\n";
            continue;
        }
        QString name = names[next++];
        // Relies on each name ending in those five characters.
        name.replace(name.size() - 5, 5, ".pdf");  // read -o's ".json"
        const QString path = folder ? QDir(QString::fromStdString(options.record)).filePath(name)
                                    : QString::fromStdString(options.record);
        if (const std::string error =
                SaveRecordPdf(path, RecordPdf(*outcome.change, recordOptions));
            !error.empty()) {
            outcome.errors += error + "\n";
            // Worst keeps a more serious status the port already had.
            outcome.status = Worst(outcome.status, ExitStatus::NotWritten);
            outcome.result = outcome.result.empty() ? "record not written"
                                                    : outcome.result + ", record not written";
        }
    }
}

}  // namespace zqv::cli
