// zqv: the window's Read, Send and Restore defaults from the command line, on one port or
// several at once, with settings files.
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "cli/Console.h"
#include "cli/Options.h"
#include "cli/PortJob.h"
#include "cli/Ports.h"
#include "cli/TerminalText.h"
#include "profile/StoredPort.h"
#include "serial/CancelSignal.h"
#include "serial/PortAssignment.h"
#include "settingsfile/SettingsFile.h"
#include "settingsfile/SettingsFileIo.h"

namespace zqv::cli {
namespace {

int Leave(ExitStatus status)
{
    return static_cast<int>(status);
}

int UsageError(const std::string& message)
{
    std::cerr << "zqv: " << TerminalText(message) << "\n";
    return Leave(ExitStatus::Usage);
}

std::string Json(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

int ListPorts(const Options& options)
{
    const std::vector<PortRow> rows = PortTable();
    if (options.json) {
        QJsonArray list;
        for (const PortRow& row : rows)
            list.append(QJsonObject{{"port", QString::fromStdString(row.port)},
                                    {"device", QString::fromStdString(row.device)},
                                    {"description", QString::fromStdString(row.description)},
                                    {"present", row.present},
                                    {"can_open", row.canOpen},
                                    {"why_not", QString::fromStdString(row.whyNot)}});
        std::cout << Json(list);
        return Leave(ExitStatus::Done);
    }
    // The last column is often empty: no blanks after the others then.
    const auto line = [](const std::string& port, const std::string& device, const char* present,
                         const std::string& canOpen, const std::string& description) {
        char text[160];
        std::snprintf(text, sizeof text, "%-6s %-40s %-8s %-9s ", port.c_str(),
                      TerminalText(device).c_str(), present, canOpen.c_str());
        std::string shown = text + TerminalText(description);
        shown.erase(shown.find_last_not_of(' ') + 1);
        std::puts(shown.c_str());
    };
    line("PORT", "DEVICE", "PRESENT", "CAN OPEN", "DESCRIPTION");
    for (const PortRow& row : rows) {
        const std::string canOpen = row.canOpen          ? "yes"
                                    : row.whyNot.empty() ? "no"
                                                         : "no: " + TerminalText(row.whyNot);
        line(row.port, row.device.empty() ? "-" : row.device, row.present ? "yes" : "no", canOpen,
             row.description);
    }
    return Leave(ExitStatus::Done);
}

// Asks on the terminal; anything but y or yes is no.
bool AskYes(const std::string& question)
{
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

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

// Far below any file system's limit on a name, and still longer than any serial number.
constexpr qsizetype kMostFileNameCharacters = 64;

// Letters, digits, dot, dash and underscore only; the others become underscores.
QString SafeName(const std::string& text)
{
    QString name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'
                    ? QChar(c)
                    : QChar('_');
    return name;
}

// A file name from a serial number, or the port's name when there is none. Flowmeters that
// give the same serial number get their port's name after it, whatever order they were named
// in: /dev/ttyUSB0 gives _dev_ttyUSB0.
QString FileNameFor(const std::string& serial, const std::string& port, bool shared)
{
    QString name = SafeName(serial);
    if (name.isEmpty() || name.startsWith('.')) return SafeName(port) + ".json";
    QString suffix = SafeName(port);
    while (suffix.startsWith('_')) suffix.remove(0, 1);
    return name.left(kMostFileNameCharacters) + (shared ? "_" + suffix : QString()) + ".json";
}

// With several ports, or all there are, -o names a folder however many devices answer.
bool OutputIsFolder(const Options& options, bool several)
{
    return !options.output.empty() && options.output != "-" && (several || options.all);
}

// "-" for a file: standard input, or standard output.
constexpr std::string_view kStandardStream = "-";

// No more than a settings file may hold; the parse refuses a longer text.
std::string ReadStandardInput()
{
    std::string text(kMostSettingsFileBytes + 1, '\0');
    std::cin.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(std::cin.gcount()));
    return text;
}

// The settings file, checked whole before any port is touched; a usage status when it is bad.
std::variant<SettingsRecord, int> LoadFile(const Options& options)
{
    if (options.file.empty()) return SettingsRecord{};
    auto read = options.file == kStandardStream
                    ? ReadSettingsFile(ReadStandardInput())
                    : LoadSettingsFile(QString::fromStdString(options.file));
    if (auto* error = std::get_if<SettingsFileError>(&read))
        return UsageError(options.file + ": " + error->message);
    return std::get<SettingsRecord>(std::move(read));
}

// The --port values, or with --all every port with a device that --exclude leaves in.
std::vector<std::string> PortValues(const Options& options)
{
    std::vector<std::string> values = options.ports;
    if (!options.all) return values;
    for (const PortRow& row : PortTable()) {
        const bool excluded =
            std::any_of(options.exclude.begin(), options.exclude.end(),
                        [&](const std::string& value) { return NamesPort(value, row); });
        if (row.present && !excluded) values.push_back(row.port);
    }
    return values;
}

// Where the results go: standard output, one file, or a folder made now, so that no read is
// lost for want of it. Empty, or the usage error.
std::string CheckOutput(const Options& options, bool several)
{
    if (options.output == kStandardStream && (several || options.all))
        return "-o -: several ports write one file each: give -o FOLDER";
    if (options.command == Command::Read && several && options.output.empty())
        return "read on several ports writes one file each: give -o FOLDER";
    if (OutputIsFolder(options, several) && !QDir().mkpath(QString::fromStdString(options.output)))
        return options.output + ": not a folder, and none could be made there";
    return {};
}

// Whether the command changes the flowmeter and must be confirmed: --yes, or a yes on the
// terminal.
bool NeedsQuestion(const Options& options)
{
    const bool changes = (options.command == Command::Apply && !options.dryRun) ||
                         options.command == Command::Default;
    return changes && !options.yes;
}

// Default is asked before anything goes out; apply asks each port after its read, once the
// flowmeter and the changes are known (MakeJobs).
std::optional<int> Confirm(const Options& options, const std::vector<ChosenPort>& ports)
{
    if (!NeedsQuestion(options)) return std::nullopt;
    if (!IsTerminal(stdin))
        return UsageError(options.name + " changes the flowmeter: confirm with --yes");
    if (options.command == Command::Apply) return std::nullopt;
    std::string where;
    for (const ChosenPort& port : ports) where += (where.empty() ? "" : ", ") + port.label;
    if (AskYes("Restore the factory settings of " + where + "?")) return std::nullopt;
    std::cerr << "Cancelled; nothing was sent.\n";
    return Leave(ExitStatus::Cancelled);
}

std::vector<PortJob> MakeJobs(const Options& options, const std::vector<ChosenPort>& ports,
                              const SettingsRecord& file, CancelToken cancel,
                              std::mutex& terminalMutex)
{
    // Progress only for a person watching, and not when asked to be quiet.
    const bool showProgress = IsTerminal(stderr) && !options.quiet;
    std::vector<PortJob> jobs;
    for (const ChosenPort& port : ports) {
        PortJob job;
        job.command = options.command;
        job.portLabel = port.label;
        job.portNumber = port.number;
        job.file = file;
        job.fileName = options.file;
        job.verify = options.verify;
        job.dryRun = options.dryRun;
        job.cancel = cancel;
        const auto say = [&terminalMutex, label = port.label](const std::string& text) {
            std::lock_guard lock(terminalMutex);
            std::cerr << TerminalText(label) << ": " << TerminalText(text) << "\n";
        };
        if (showProgress || options.verbose) job.progress = say;
        if (options.verbose) job.exchanged = say;
        if (options.command == Command::Apply && NeedsQuestion(options)) {
            job.ask = [&terminalMutex, file = options.file](const std::string& changes) {
                std::lock_guard lock(terminalMutex);
                std::cerr << TerminalText(changes);
                return AskYes("Send the settings of " + file + "?");
            };
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<PortOutcome> RunJobs(const std::vector<PortJob>& jobs)
{
    std::vector<PortOutcome> outcomes(jobs.size());
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] { outcomes[i] = RunPortJob(jobs[i]); });
    threads.clear();  // joins them
    return outcomes;
}

// Writes each port's file, prints its results and errors, and gives the most serious status.
int Report(const Options& options, const std::vector<PortJob>& jobs,
           std::vector<PortOutcome>& outcomes)
{
    const bool several = jobs.size() > 1;
    // With --all, a port where no flowmeter answers is only listed, unless none answered.
    const bool noneAnswered = std::all_of(outcomes.begin(), outcomes.end(),
                                          [](const PortOutcome& o) { return o.notFound; });
    ExitStatus status = ExitStatus::Done;
    QJsonArray jsonResults;
    std::map<std::string, int> serials;
    for (const PortOutcome& outcome : outcomes) ++serials[outcome.serialNumber];
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        PortOutcome& outcome = outcomes[i];
        const std::string& label = jobs[i].portLabel;
        std::string errors = outcome.errors;
        if (!outcome.text.empty() && !options.output.empty() && options.output != kStandardStream) {
            // Two flowmeters that give the same serial number must not share a file.
            const QString name =
                FileNameFor(outcome.serialNumber, label, serials[outcome.serialNumber] > 1);
            const QString path = OutputIsFolder(options, several)
                                     ? QDir(QString::fromStdString(options.output)).filePath(name)
                                     : QString::fromStdString(options.output);
            if (const std::string writeError = SaveSettingsFile(path, outcome.text);
                !writeError.empty()) {
                errors += path.toStdString() + ": " + writeError + "\n";
                outcome.status = Worst(outcome.status, ExitStatus::Usage);
                outcome.result = "not written";
            }
        } else if (!outcome.text.empty() && !options.json) {
            if (several) std::cout << "== " << TerminalText(label) << "\n";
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
    if (options.json) std::cout << Json(jsonResults);

    if (several && !options.json && !options.quiet) {
        std::printf("\n%-24s %-16s %s\n", "PORT", "SERIAL NUMBER", "RESULT");
        for (std::size_t i = 0; i < jobs.size(); ++i)
            std::printf("%-24s %-16s %s\n", TerminalText(jobs[i].portLabel).c_str(),
                        TerminalText(outcomes[i].serialNumber).c_str(), outcomes[i].result.c_str());
    }
    std::cout.flush();
    return Leave(status);
}

int Run(const Options& options)
{
    if (options.command == Command::Ports) return ListPorts(options);

    auto file = LoadFile(options);
    if (const int* status = std::get_if<int>(&file)) return *status;
    const std::vector<std::string> values = PortValues(options);
    if (options.all && values.empty()) {
        std::cerr << "zqv: no port has a device (see zqv ports)\n";
        return Leave(ExitStatus::NoFlowmeter);
    }
    std::string error;
    const auto ports = ChoosePorts(values, error);
    if (!ports) return UsageError(error);
    if (const std::string outputError = CheckOutput(options, ports->size() > 1);
        !outputError.empty())
        return UsageError(outputError);
    if (const auto declined = Confirm(options, *ports)) return *declined;

    static CancelSignal interrupt;
    CancelOnInterrupt(interrupt);
    std::mutex terminalMutex;
    const std::vector<PortJob> jobs =
        MakeJobs(options, *ports, std::get<SettingsRecord>(file), interrupt.token(), terminalMutex);
    std::vector<PortOutcome> outcomes = RunJobs(jobs);
    return Report(options, jobs, outcomes);
}

}  // namespace
}  // namespace zqv::cli

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The window's profile: its [Ports] mapping names the same devices here.
    QCoreApplication::setApplicationName("ZQVsetup");

    const auto parsed = zqv::cli::ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.options) {
        (parsed.status == 0 ? std::cout : std::cerr) << parsed.message;
        return parsed.status;
    }
    zqv::ApplyProfilePortDevices();
    return zqv::cli::Run(*parsed.options);
}
