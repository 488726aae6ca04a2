/*
 * Writes the PDF record of one history entry, chosen by its number in the list, to standard output
 * or to a file. WriteRecord checks the number before it reads the history, then picks the entry,
 * renders the whole PDF in memory and only then touches the output. Bad numbers leave through
 * Usage and failed writes through NotWritten, each with its own exit status.
 */
#include "cli/RecordCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/HistoryCommand.h"
#include "cli/output/RecordFiles.h"
#include "cli/output/Report.h"
#include "cli/output/TerminalText.h"
#include "history/HistoryFile.h"

namespace zqv::cli {
namespace {

int Usage(const std::string& message)
{
    std::cerr << "zqv: record " << TerminalText(message) << "\n";
    return Leave(ExitStatus::Usage);
}

// The record not written: the old file, if any, is as it was.
int NotWritten(const std::string& error)
{
    std::cerr << "zqv: " << TerminalText(error) << "\n";
    return Leave(ExitStatus::NotWritten);
}

}  // namespace

int WriteRecord(const Options& options)
{
    bool number = false;
    const int n = QString::fromStdString(options.file).toInt(&number);
    // "3x" or a number too big for int clears the flag; 0 and negatives fail the second test, so n
    // - 1 below is never negative.
    if (!number || n < 1)
        return Usage(options.file + ": give N as zqv history numbers the changes, 1 the newest");
    const HistoryContents history = ReadHistory(HistoryPath());
    for (const std::string& warning : history.warnings)
        std::cerr << "zqv: warning: " << TerminalText(warning) << "\n";
    // N counts in the list these options select, not in the whole file. With an empty list every N
    // is refused below.
    const std::vector<HistoryRecord> records = ListedRecords(options, history.records);
    if (n > static_cast<int>(records.size()))
        return Usage(options.file + ": there are " + std::to_string(records.size()) + " records");
    const HistoryRecord& record = records[n - 1];
    const QByteArray pdf = RecordPdf(record, RecordOptionsOf(options));
    if (options.output == kStandardStream) {
        // fwrite may only fill the stdio buffer, so a full disk can show up first at fflush; both
        // must succeed before the status is Done.
        if (std::fwrite(pdf.constData(), 1, std::size_t(pdf.size()), stdout) !=
                std::size_t(pdf.size()) ||
            std::fflush(stdout) != 0)
            return NotWritten("standard output: cannot write: " +
                              std::string(std::strerror(errno)));
        return Leave(ExitStatus::Done);
    }
    const QString path =
        options.output.empty() ? RecordFileName(record) : QString::fromStdString(options.output);
    if (const std::string error = SaveRecordPdf(path, pdf); !error.empty())
        return NotWritten(error);
    // The name is printed only when it was made up here, since the user has not seen it yet.
    if (options.output.empty()) std::cout << TerminalText(path.toStdString()) << "\n";
    return Leave(ExitStatus::Done);
}

}  // namespace zqv::cli
