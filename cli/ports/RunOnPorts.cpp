#include "cli/ports/RunOnPorts.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "cli/ApprovedFiles.h"
#include "cli/ports/BoundedRun.h"
#include "cli/output/Console.h"
#include "cli/ports/CountLine.h"
#include "cli/ports/PortList.h"
#include "cli/ports/Ports.h"
#include "cli/output/RecordFiles.h"
#include "cli/output/Report.h"
#include "cli/output/RunMetrics.h"
#include "cli/output/TerminalText.h"
#include "cli/jobs/PortJob.h"
#include "serial/CancelSignal.h"
#include "settingsfile/SettingsFile.h"
#include "settingsfile/SettingsFileIo.h"

namespace zqv::cli {
namespace {

// One line each for a message of several lines (every bad line of a port list, say).
int UsageError(const std::string& message)
{
    std::string_view rest = message;
    for (;;) {
        const auto end = rest.find('\n');
        std::cerr << "zqv: " << TerminalText(std::string(rest.substr(0, end))) << "\n";
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return Leave(ExitStatus::Usage);
}

// Asks on the terminal; anything but y or yes is no.
bool AskYes(const std::string& question)
{
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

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
    // A file without settings would be "applied" with nothing changed.
    if (std::get<SettingsRecord>(read).settings.empty()) {
        if (options.command == Command::Apply)
            return UsageError(options.file + ": nothing to send: the file holds no settings");
        // A file without settings would be "equal" to any flowmeter.
        if (options.command == Command::Diff)
            return UsageError(options.file + ": nothing to compare: the file holds no settings");
    }
    return std::get<SettingsRecord>(std::move(read));
}

// The --port values; or the port list's, or with --all every port with a device, that
// --exclude leaves in. Empty, with the reason in `error`, when the port list is no good.
std::optional<std::vector<std::string>> PortValues(const Options& options, std::string& error,
                                                   std::vector<std::string>& origins)
{
    std::vector<std::string> values = options.ports;
    if (!options.portsFrom.empty()) {
        auto listed = ReadPortList(options.portsFrom, PortValueProblem);
        if (const auto* problem = std::get_if<std::string>(&listed)) {
            error = *problem;
            return std::nullopt;
        }
        for (const ListedPort& port : std::get<std::vector<ListedPort>>(listed)) {
            if (std::none_of(options.exclude.begin(), options.exclude.end(),
                             [&](const std::string& left) { return SamePort(left, port.value); })) {
                values.push_back(port.value);
                origins.push_back(port.where);
            }
        }
        if (values.empty()) error = options.portsFrom + ": --exclude leaves out every port";
        return values.empty() ? std::nullopt : std::optional(values);
    }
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
    if (options.output == kStandardStream && (several || PortCountVaries(options)))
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
    const bool changes = ((options.command == Command::Apply || options.command == Command::Undo) &&
                          !options.dryRun) ||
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
    if (options.command == Command::Apply || options.command == Command::Undo) return std::nullopt;
    std::string where;
    for (const ChosenPort& port : ports) where += (where.empty() ? "" : ", ") + port.label;
    if (AskYes("Restore the factory settings of " + where + "?")) return std::nullopt;
    std::cerr << "Cancelled; nothing was sent.\n";
    return Leave(ExitStatus::Cancelled);
}

// Up to this many ports, each tells its steps on a line of its own; beyond, one line counts
// the ports done (CountLine).
constexpr std::size_t kMostPortsStepByStep = 8;

// Progress only for a person watching, and not when asked to be quiet.
bool ShowsProgress(const Options& options)
{
    return IsTerminal(stderr) && !options.quiet;
}

std::vector<PortJob> MakeJobs(const Options& options, const std::vector<ChosenPort>& ports,
                              const SettingsRecord& file, const ApprovedFiles& approved,
                              CancelToken cancel, std::mutex& terminalMutex)
{
    const bool showSteps = ShowsProgress(options) && ports.size() <= kMostPortsStepByStep;
    const QDate today = QDate::currentDate();
    std::vector<PortJob> jobs;
    for (const ChosenPort& port : ports) {
        PortJob job;
        job.command = options.command;
        job.portLabel = port.label;
        job.portNumber = port.number;
        job.file = file;
        job.fileName = options.file;
        job.approved = &approved;
        job.verify = options.verify;
        job.dryRun = options.dryRun;
        job.calibrationOlderThan = options.calibrationOlderThan;
        job.dateOrder = DateOrderNamed(options.dateOrder).value_or(DateOrder::Unknown);
        job.today = std::chrono::year_month_day{std::chrono::year(today.year()),
                                                std::chrono::month(unsigned(today.month())),
                                                std::chrono::day(unsigned(today.day()))};
        job.cancel = cancel;
        const auto say = [&terminalMutex, label = port.label](const std::string& text) {
            std::lock_guard lock(terminalMutex);
            std::cerr << TerminalText(label) << ": " << TerminalText(text) << "\n";
        };
        if (showSteps || options.verbose) job.progress = say;
        if (options.verbose) job.exchanged = say;
        if (options.command == Command::Apply && NeedsQuestion(options)) {
            job.ask = [&terminalMutex, file = options.file](const std::string& changes) {
                std::lock_guard lock(terminalMutex);
                std::cerr << TerminalText(changes);
                return AskYes("Send the settings of " + file + "?");
            };
        }
        if (options.command == Command::Undo && NeedsQuestion(options)) {
            job.ask = [&terminalMutex](const std::string& changes) {
                std::lock_guard lock(terminalMutex);
                std::cerr << TerminalText(changes);
                return AskYes("Put these settings back?");
            };
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<PortOutcome> RunJobs(const Options& options, const std::vector<PortJob>& jobs,
                                 std::mutex& terminalMutex, BoundedStart& started)
{
    std::vector<PortOutcome> outcomes(jobs.size());
    // -v tells every exchange on lines of its own, and apply asks each port its question on
    // the terminal: a line rewritten in place would cut them.
    std::optional<CountLine> count;
    if (ShowsProgress(options) && !options.verbose && !NeedsQuestion(options) &&
        jobs.size() > kMostPortsStepByStep)
        count.emplace(stderr, options.name, jobs.size());
    started = RunBounded(
        jobs.size(), std::size_t(options.jobs),
        [&](std::size_t i) { outcomes[i] = RunPortJob(jobs[i]); },
        [&](std::size_t finished) {
            if (!count) return;
            std::lock_guard lock(terminalMutex);
            count->Show(finished);
        });
    return outcomes;
}

// The approved files of check, read before any port is touched; empty for other commands.
std::variant<ApprovedFiles, std::string> LoadApproved(const Options& options)
{
    if (options.command != Command::Check) return ApprovedFiles{};
    return LoadApprovedFiles(options.folder);
}

// Everything but the metrics: the ports' labels and outcomes stay empty when the run stops
// before any port.
int RunAndReport(const Options& options, std::vector<std::string>& labels,
                 std::vector<PortOutcome>& outcomes)
{
    auto file = LoadFile(options);
    if (const int* status = std::get_if<int>(&file)) return *status;
    const auto approved = LoadApproved(options);
    if (const auto* problem = std::get_if<std::string>(&approved)) return UsageError(*problem);
    std::string listError;
    std::vector<std::string> origins;  // where each listed port stands in the port list
    const auto listed = PortValues(options, listError, origins);
    if (!listed) return UsageError(listError);
    const std::vector<std::string>& values = *listed;
    if (options.all && values.empty()) {
        std::cerr << "zqv: no port has a device (see zqv ports)\n";
        return Leave(ExitStatus::NoFlowmeter);
    }
    std::string error;
    const auto ports = ChoosePorts(values, error, origins);
    if (!ports) return UsageError(error);
    if (const std::string outputError = CheckOutput(options, ports->size() > 1);
        !outputError.empty())
        return UsageError(outputError);
    if (const std::string recordError = CheckRecordOutput(options, ports->size() > 1);
        !recordError.empty())
        return UsageError(recordError);
    if (const auto declined = Confirm(options, *ports)) return *declined;

    static CancelSignal interrupt;
    CancelOnInterrupt(interrupt);
    std::mutex terminalMutex;
    const std::vector<PortJob> jobs =
        MakeJobs(options, *ports, std::get<SettingsRecord>(file), std::get<ApprovedFiles>(approved),
                 interrupt.token(), terminalMutex);
    BoundedStart started;
    outcomes = RunJobs(options, jobs, terminalMutex, started);
    WriteRecords(options, jobs, outcomes);
    for (const PortJob& job : jobs) labels.push_back(job.portLabel);
    const int status = ReportOutcomes(options, jobs, outcomes);
    // Every port was still done, by the jobs that did start; the shortfall is the run's.
    if (started.notStarted == 0) return status;
    std::cerr << "zqv: " << CannotStartJobs(started.notStarted, started.error, started.ran) << "\n";
    return Leave(Worst(ExitStatus(status), ExitStatus::NoResources));
}

}  // namespace

int RunOnPorts(const Options& options)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> labels;
    std::vector<PortOutcome> outcomes;
    const int status = RunAndReport(options, labels, outcomes);
    if (options.metrics.empty()) return status;
    return WriteRunMetrics(options, labels, outcomes, status, started);
}

}  // namespace zqv::cli
