#include "cli/output/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/ApprovedFiles.h"
#include "cli/ports/BoundedRun.h"
#include "cli/output/TerminalText.h"
#include "settingsfile/SettingsFileIo.h"

namespace zqv::cli {
namespace {

// Where a read that missed fields goes when its file is there already: beside it.
constexpr char kPartialSuffix[] = ".partial";

// One port's results, in the one shape that every command's --json gives: its port, exit
// status, result and error text, what the command found, and a read's settings file.
QJsonObject PortJson(const std::string& label, const PortOutcome& outcome,
                     const std::string& errors)
{
    QJsonObject json = outcome.json;
    json.insert("port", QString::fromStdString(label));
    json.insert("status", static_cast<int>(outcome.status));
    json.insert("result", QString::fromStdString(outcome.result));
    json.insert("errors", QString::fromStdString(errors));
    if (const QJsonDocument file = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.text));
        file.isObject())
        json.insert("settings_file", file.object());
    return json;
}

}  // namespace

bool PortCountVaries(const Options& options)
{
    return options.all || !options.portsFrom.empty();
}

bool OutputIsFolder(const Options& options, bool several)
{
    return !options.output.empty() && options.output != "-" &&
           (several || PortCountVaries(options));
}

std::string JsonText(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

int ReportOutcomes(const Options& options, const std::vector<PortJob>& jobs,
                   std::vector<PortOutcome>& outcomes)
{
    const bool several = jobs.size() > 1;
    // With --all, a port where no flowmeter answers is only listed, unless none answered.
    const bool noneAnswered = std::all_of(outcomes.begin(), outcomes.end(),
                                          [](const PortOutcome& o) { return o.notFound; });
    ExitStatus status = ExitStatus::Done;
    QJsonArray jsonResults;
    // Each flowmeter's file has a name of its own, even where serial numbers are alike.
    std::vector<std::pair<std::string, std::string>> flowmeters;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        flowmeters.emplace_back(outcomes[i].serialNumber, jobs[i].portLabel);
    const std::vector<QString> names = ApprovedFileNames(flowmeters);
    // Each file is on the disk before it counts as written; one after another, a plant's
    // hundreds of files would add seconds to the run, so they are written at once.
    const bool toFiles = !options.output.empty() && options.output != kStandardStream;
    std::vector<std::string> fileNotes(jobs.size());  // for standard error
    std::vector<char> notWritten(jobs.size());        // not vector<bool>: threads set its elements
    RunBounded(toFiles ? jobs.size() : 0, std::size_t(options.jobs), [&](std::size_t i) {
        const PortOutcome& outcome = outcomes[i];
        if (outcome.text.empty()) return;
        QString path = OutputIsFolder(options, several)
                           ? QDir(QString::fromStdString(options.output)).filePath(names[i])
                           : QString::fromStdString(options.output);
        // A file that is there may be the only good copy: a read that missed fields goes
        // beside it, never over it.
        if (outcome.missedFields && QFileInfo::exists(path)) {
            fileNotes[i] += path.toStdString() + ": not replaced, as the read missed fields; " +
                            "what it read is in " + path.toStdString() + kPartialSuffix + "\n";
            path += kPartialSuffix;
        }
        if (const std::string writeError = SaveSettingsFile(path, outcome.text);
            !writeError.empty()) {
            fileNotes[i] += path.toStdString() + ": " + writeError + "\n";
            notWritten[i] = true;
        }
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        PortOutcome& outcome = outcomes[i];
        const std::string& label = jobs[i].portLabel;
        std::string errors = outcome.errors;
        if (!outcome.text.empty() && toFiles) {
            errors += fileNotes[i];
            if (notWritten[i]) {
                outcome.status = Worst(outcome.status, ExitStatus::NotWritten);
                outcome.result = "not written";
            }
        } else if (!outcome.text.empty() && !options.json) {
            // check's lines name their port already.
            if (several && options.command != Command::Check)
                std::cout << "== " << TerminalText(label) << "\n";
            std::cout << TerminalText(outcome.text);
        }
        if (!errors.empty()) {
            if (several) std::cerr << "== " << TerminalText(label) << "\n";
            std::cerr << TerminalText(errors);
        }
        if (!(options.all && outcome.notFound && !noneAnswered))
            status = Worst(status, outcome.status);
        if (options.json) jsonResults.append(PortJson(label, outcome, errors));
    }
    if (options.json) std::cout << JsonText(jsonResults);

    if (several && !options.json && !options.quiet) {
        // The columns are as wide as what they hold, a network address included.
        int portWidth = 24;
        int serialWidth = 16;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            portWidth = std::max(portWidth, int(TerminalText(jobs[i].portLabel).size()));
            serialWidth = std::max(serialWidth, int(TerminalText(outcomes[i].serialNumber).size()));
        }
        std::printf("\n%-*s %-*s %s\n", portWidth, "PORT", serialWidth, "SERIAL NUMBER", "RESULT");
        for (std::size_t i = 0; i < jobs.size(); ++i)
            std::printf("%-*s %-*s %s\n", portWidth, TerminalText(jobs[i].portLabel).c_str(),
                        serialWidth, TerminalText(outcomes[i].serialNumber).c_str(),
                        outcomes[i].result.c_str());
    }
    std::cout.flush();
    return Leave(status);
}

}  // namespace zqv::cli
