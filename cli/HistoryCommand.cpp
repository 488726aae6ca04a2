/*
 * Lists the recorded changes, writes out the settings from before one of them, or checks the
 * history's links. The link check returns before ReadHistory is called; the other paths read the
 * history once and filter it through ListedRecords. Numbers refer to that filtered list, newest
 * first: the listing prints each record's position and --show takes one, so a number holds only
 * with the same filters and until another record is added.
 */
#include "cli/HistoryCommand.h"

#include <QJsonArray>

#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/output/Report.h"
#include "cli/output/TerminalText.h"
#include "history/HistoryChain.h"
#include "history/HistoryFile.h"
#include "settingsfile/SettingsFile.h"
#include "settingsfile/SettingsFileIo.h"

namespace zqv::cli {
namespace {

// A port as the user gives it: COMn, its number alone, or what the record names.
bool NamesPort(const std::string& value, const HistoryRecord& record)
{
    // A lone digit from 1 to 8 stands for a COM port, so 3 matches COM3; 12 matches only a record
    // whose port or device is exactly 12.
    const bool number = value.size() == 1 && value[0] >= '1' && value[0] <= '8';
    return value == record.port || value == record.device ||
           (number && record.port == "COM" + value);
}

}  // namespace

std::vector<HistoryRecord> ListedRecords(const Options& options, std::vector<HistoryRecord> records)
{
    std::vector<HistoryRecord> chosen;
    for (HistoryRecord& record : NewestFirst(std::move(records))) {
        if (!options.serial.empty() && record.serialNumber != options.serial) continue;
        if (!options.ports.empty() && !NamesPort(options.ports.front(), record)) continue;
        chosen.push_back(std::move(record));
        // Counted after the filters, so a count of 5 gives the five newest matching records; 0
        // sets no limit.
        if (options.count > 0 && static_cast<int>(chosen.size()) == options.count) break;
    }
    return chosen;
}

namespace {

std::string Line(int number, const HistoryRecord& record)
{
    std::string line = std::to_string(number) + "  " + record.time + "  " + record.port + "  " +
                       record.serialNumber + "  " + record.modelNumber + "  " + record.operation +
                       "  " + record.outcome;
    const std::string changes = ChangesText(record);
    return line + (changes.empty() ? "" : ": " + changes) + "\n";
}

int ShowBefore(const Options& options, const std::vector<HistoryRecord>& records)
{
    if (options.show > static_cast<int>(records.size())) {
        std::cerr << "zqv: history --show " << options.show << ": there are " << records.size()
                  << " records\n";
        return Leave(ExitStatus::Usage);
    }
    // Position 1 is the newest record. ShowHistory calls this only with a positive number, which
    // keeps the index from going below zero.
    const HistoryRecord& record = records[options.show - 1];
    if (!record.before) {
        std::cerr << "zqv: history --show " << options.show
                  << ": the settings before that change are unknown (it was not read first)\n";
        return Leave(ExitStatus::Usage);
    }
    // The record is rebuilt as a settings file: its own time stands as the reading time, and the
    // serial and model number say which flowmeter the settings belong to.
    SettingsRecord file;
    file.readAt = record.time;
    file.flowmeter = {{"serial_number", record.serialNumber}, {"model_number", record.modelNumber}};
    file.settings = *record.before;
    const std::string text = WriteSettingsFile(file);
    // Only text for standard output passes through TerminalText; a file gets exactly what
    // WriteSettingsFile made.
    if (options.output.empty() || options.output == kStandardStream) {
        std::cout << TerminalText(text);
    } else if (const std::string error =
                   SaveSettingsFile(QString::fromStdString(options.output), text);
               !error.empty()) {
        std::cerr << "zqv: " << TerminalText(options.output + ": " + error) << "\n";
        return Leave(ExitStatus::NotWritten);
    }
    return Leave(ExitStatus::Done);
}

// Every link from the first line of the older generation to the last of the file.
int VerifyHistory()
{
    const QString path = HistoryPath();
    const ChainCheck check = VerifyChain(path);
    const std::string name = TerminalText(path.toStdString());
    // Unlinked records are reported but do not affect the status: without a broken link the check
    // still ends as Done.
    if (check.notLinked > 0)
        std::cout << name << ": " << check.notLinked
                  << " records not linked: written before the history was linked\n";
    if (!check.broken.empty()) {
        std::cout << TerminalText(check.broken) << "\n";
        return Leave(ExitStatus::Different);
    }
    std::cout << name << ": every link holds (" << check.linked << " linked records)\n";
    return Leave(ExitStatus::Done);
}

}  // namespace

int ShowHistory(const Options& options)
{
    if (options.verify) return VerifyHistory();
    const HistoryContents history = ReadHistory(HistoryPath());
    // Warnings go to standard error so that they do not mix with the JSON or settings text on
    // standard output.
    for (const std::string& warning : history.warnings)
        std::cerr << "zqv: warning: " << TerminalText(warning) << "\n";
    const std::vector<HistoryRecord> records = ListedRecords(options, history.records);
    if (options.show > 0) return ShowBefore(options, records);
    if (options.json) {
        QJsonArray list;
        for (const HistoryRecord& record : records) list.append(RecordToJson(record));
        std::cout << JsonText(list);
    } else {
        int number = 0;
        for (const HistoryRecord& record : records)
            std::cout << TerminalText(Line(++number, record));
    }
    return Leave(ExitStatus::Done);
}

}  // namespace zqv::cli
