/*
 * Turns the command line into Options for a command to run with, or into a text and an exit status
 * when there is nothing to run. The table in Subcommands() drives it all: it holds each command's
 * help, the options it takes, its argument and the function that carries it out. ParseCommandLine
 * parses against the options of all commands together, finds the command, and then turns away what
 * that command does not take. It opens no port and no file.
 */
#include "cli/Options.h"

#include <QCommandLineParser>

#include <utility>

#include "cli/ExitStatus.h"
#include "cli/HistoryCommand.h"
#include "cli/ports/IdentifyAll.h"
#include "cli/ports/ListPorts.h"
#include "cli/ports/RunOnPorts.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

namespace zqv::cli {
namespace {

// The long name stands last in each option's names, and the code relies on it: constLast() is what
// gets looked up in a command's option list. With "port" before "p", every command would refuse
// --port.
const QCommandLineOption kPort(
    {"p", "port"},
    "The flowmeter's port: COM1 to COM8, a number 1 to 8, a device path or a network "
    "address (tcp://HOST:PORT, rfc2217://HOST:PORT). "
    "Give it again for more ports; they run at once.",
    "P");
const QCommandLineOption kAll(
    "all",
    "Every port where a flowmeter answers; the others are listed as \"no flowmeter\" and fail "
    "the run only when none answers.");
const QCommandLineOption kPortsFrom(
    "ports-from",
    "The ports listed in this file (- for standard input): one a line, as --port takes it; "
    "blank lines and text after # are left out.",
    "FILE");
const QCommandLineOption kExclude("exclude",
                                  "With --all or --ports-from: leave this port out (repeatable).",
                                  "P");
// The 64 is help text: ParseCommandLine sets options.jobs when --jobs is given and otherwise
// leaves the default that Options has. A change of that default has to be made here too.
const QCommandLineOption kJobs("jobs", "Run at most N ports at once (default 64).", "N");
const QCommandLineOption kOutput(
    {"o", "output"},
    "Write the settings file here (with several ports or --all: into this folder, "
    "made if missing, one file per serial number) instead of standard output.",
    "FILE");
const QCommandLineOption kYes({"y", "yes"}, "Change the flowmeter without asking.");
const QCommandLineOption kVerify("verify", "Read the flowmeter back and compare it with the file.");
const QCommandLineOption kJson(
    "json",
    "Machine-readable results on standard output: an array with one object per port (port, "
    "status, result, fields, errors), the failed ports included.");
const QCommandLineOption kDryRun("dry-run",
                                 "Read the flowmeter and show what would change; send nothing.");
const QCommandLineOption kQuiet({"q", "quiet"}, "No progress and no summary table.");
const QCommandLineOption kVerbose({"v", "verbose"}, "Show each exchange with the flowmeter.");
const QCommandLineOption kSerial("serial", "history: only the flowmeter with this serial number.",
                                 "SN");
const QCommandLineOption kCount({"n", "number"}, "history: only the newest N records.", "N");
const QCommandLineOption kShow(
    "show",
    "history: write the settings from before the Nth change listed as a settings file "
    "(to standard output, or to -o FILE).",
    "N");
// history works on the records, not on ports: the options it shares with the port commands
// read otherwise in its help.
const QCommandLineOption kHistoryPort(kPort.names(),
                                      "history: only the records of this port, named as it was "
                                      "when the change was made.",
                                      "P");
// Takes its names from kOutput, which has to stand above it: globals in one source file are
// initialized in the order of their definitions.
const QCommandLineOption kHistoryOutput(kOutput.names(),
                                        "history --show: write the settings file here instead "
                                        "of standard output.",
                                        "FILE");
const QCommandLineOption kHistoryJson("json",
                                      "The records themselves on standard output, as one JSON "
                                      "array, newest first.");
// Each pair is the shared option and its wording for history. AddOptions compares addresses, so
// the first of a pair must be the very object that kAllOptions points to.
const std::pair<const QCommandLineOption*, const QCommandLineOption*> kHistoryWording[] = {
    {&kPort, &kHistoryPort}, {&kOutput, &kHistoryOutput}, {&kJson, &kHistoryJson}};

const QCommandLineOption kHelp({"h", "help"}, "Show this help.");
const QCommandLineOption kVersion("version", "Show the version.");

// An option has to be listed here to be parsed, allowed or shown in a command's help, and the
// order here is the order of that help. The history wordings stay out, because a parser takes each
// option name once. Help and version stay out too, as they are dealt with before a command's
// options are checked.
const QCommandLineOption* const kAllOptions[] = {
    &kPort,   &kAll,  &kPortsFrom, &kExclude, &kJobs,   &kOutput, &kYes, &kVerify,
    &kDryRun, &kJson, &kQuiet,     &kVerbose, &kSerial, &kCount,  &kShow};

// What a command's positional argument is, for its help.
const char* ArgumentDescription(const char* argument)
{
    // The string_view makes this compare the characters; two const char* would compare addresses.
    return std::string_view(argument) == "FOLDER"
               ? "The folder of approved settings files, as read -o FOLDER writes them."
               : "The settings file.";
}

constexpr char kDescription[] =
    "Reads, compares and applies flowmeter settings files on serial ports, as the ZQVsetup "
    "window does, one port or several at once.";

void AddOptions(QCommandLineParser& parser, const Subcommand& command)
{
    parser.addOption(kHelp);
    for (const QCommandLineOption* option : kAllOptions) {
        if (!command.options.contains(option->names().constLast())) continue;
        if (command.command == Command::History) {
            // Changes the loop's own pointer and not kAllOptions, so the other commands keep the
            // shared wording.
            for (const auto& [shared, worded] : kHistoryWording)
                if (option == shared) option = worded;
        }
        parser.addOption(*option);
    }
}

// This parser never parses anything; it is filled with one command's options so that Qt lays out
// the help text.
std::string CommandHelp(const Subcommand& command)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    parser.addPositionalArgument(command.name, "The command.", command.name);
    if (command.fileArgument)
        parser.addPositionalArgument(command.fileArgument,
                                     ArgumentDescription(command.fileArgument),
                                     command.fileRequired ? command.fileArgument : "");
    AddOptions(parser, command);
    return parser.helpText().toStdString();
}

// "Commands:" and "Exit status:", from their tables.
QString Description()
{
    QString text = QString(kDescription) + "\n\nCommands:\n";
    // The width of -10 pads on the right: "read" gets six blanks, so that the descriptions line
    // up. A command name of more than ten letters would push its own out of line.
    for (const Subcommand& command : Subcommands())
        text += QString("  %1 %2\n").arg(command.name, -10).arg(command.line);
    // "help" is no entry of Subcommands(), as ParseCommandLine handles it itself, so its row is
    // added by hand.
    text += QString("  %1 %2\n\nExit status:\n").arg("help", -10).arg("help on a command");
    for (const ExitStatusMeaning& status : kExitStatuses)
        text +=
            QString("  %1 %2\n")
                .arg(static_cast<int>(status.status), -2)
                .arg(QString::fromUtf8(status.meaning.data(), qsizetype(status.meaning.size())));
    // Drops the line break after the last row.
    return text.trimmed();
}

std::string GeneralHelp()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    QStringList names;
    for (const Subcommand& command : Subcommands()) names << command.name;
    parser.addPositionalArgument("command", names.join(", ") + " or help.", "command [options]");
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    return parser.helpText().toStdString();
}

constexpr std::string_view kStandardInput = "-";

// The result of every mistake on the command line: no Options, the message with a hint at the
// help, and exit status 2.
ParseResult Usage(const std::string& message)
{
    return {std::nullopt, "zqv: " + message + "\nTry 'zqv --help'.\n",
            static_cast<int>(ExitStatus::Usage)};
}

}  // namespace

// Each entry gives the name, the Command, the line for the general help, the summary for the
// command's own help, the long names of its options, its argument or nullptr, whether that
// argument is required, and the function to run. The order is that of the general help. An option
// name must be spelled as the last of the option's names ("number", not "n"), or the option is
// refused and missing from the help.
const std::vector<Subcommand>& Subcommands()
{
    // Built at the first call and const from then on, so pointers to its entries stay valid until
    // the program ends.
    static const std::vector<Subcommand> commands{
        {"ports",
         Command::Ports,
         "COM1 to COM8, their devices and whether you can open them",
         "The table of COM1 to COM8: the device each names, and whether you can open it.",
         {"json"},
         nullptr,
         false,
         ListPorts},
        {"read",
         Command::Read,
         "read the settings into a settings file",
         "Reads the flowmeter as the window's Read does and writes its settings file.",
         {"port", "all", "ports-from", "exclude", "jobs", "output", "json", "quiet", "verbose"},
         nullptr,
         false,
         RunOnPorts},
        {"diff",
         Command::Diff,
         "compare the flowmeter with a settings file",
         "Reads the flowmeter and shows, field by field, what differs from the file. "
         "Exit status 0 when equal, 1 when different.",
         {"port", "all", "ports-from", "exclude", "jobs", "json", "quiet", "verbose"},
         "FILE",
         true,
         RunOnPorts},
        {"apply",
         Command::Apply,
         "send a settings file's settings to the flowmeter",
         "Reads the flowmeter, puts the file's settings into the form and sends them as "
         "the window's Send does. Fields the flowmeter refused are reported by name.",
         {"port", "all", "ports-from", "exclude", "jobs", "yes", "verify", "dry-run", "json",
          "quiet", "verbose"},
         "FILE",
         true,
         RunOnPorts},
        {"default",
         Command::Default,
         "restore the factory settings and show them",
         "Restores the factory settings, then prints the settings read back.",
         {"port", "all", "ports-from", "exclude", "jobs", "yes", "json", "quiet", "verbose"},
         nullptr,
         false,
         RunOnPorts},
        {"identify",
         Command::Identify,
         "serial number, model number and calibration date",
         "Reads the flowmeter's serial number, model number and calibration date. With --all, "
         "asks every free port at once whether a flowmeter is there, as the window's Find "
         "does, and gives the serial and model number of each that answers.",
         {"port", "all", "ports-from", "exclude", "jobs", "json", "quiet", "verbose"},
         nullptr,
         false,
         RunIdentify},
        {"check",
         Command::Check,
         "compare every flowmeter with its file in a folder",
         "Reads each flowmeter and compares it, as diff does, with the file in FOLDER that "
         "holds its serial number: same, differs (KEY FILE -> METER), or no file for its serial "
         "number. Nothing is sent but a read's own exchanges. Exit status 0 when every "
         "flowmeter matches, 1 when any differs or has no file.",
         {"port", "all", "ports-from", "exclude", "jobs", "json", "quiet", "verbose"},
         "FOLDER",
         true,
         RunOnPorts},
        {"history",
         Command::History,
         "the changes made to flowmeters, newest first",
         "Lists the recorded changes made to flowmeters by apply, default, undo and the "
         "window, newest first: time, port, serial number, model, operation, outcome and "
         "each changed field as KEY OLD -> NEW. --port P keeps the records of one port; "
         "--json prints the records themselves, as one array.",
         {"port", "serial", "number", "json", "show", "output"},
         nullptr,
         false,
         ShowHistory},
        {"undo",
         Command::Undo,
         "put back the settings from before the flowmeter's last change",
         "Reads the flowmeter, finds the newest recorded change of its serial number that "
         "may have changed its saved settings, shows what would change back and sends the "
         "settings from before that change, with SAVE, as apply does.",
         {"port", "yes", "dry-run", "json", "quiet", "verbose"},
         nullptr,
         false,
         RunOnPorts},
    };
    return commands;
}

// The order of the steps decides which message a person gets: a parse error first, then version
// and help, then an unknown command, an option the command does not take, its argument, and last
// the options' values and how they go together. Help and version come back with status 0 and no
// Options.
ParseResult ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument("command", "");
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    // The command is unknown until the parse is done, as options may stand before it (zqv --port 3
    // read), so the parser has to know them all.
    for (const QCommandLineOption* option : kAllOptions) parser.addOption(*option);
    // parse() hands an unknown option or a missing value back as an error, where process() would
    // print it and end the program itself.
    if (!parser.parse(arguments)) return Usage(parser.errorText().toStdString());
    if (parser.isSet(kVersion)) return {std::nullopt, std::string("zqv ") + ZQV_VERSION + "\n", 0};

    const QStringList positional = parser.positionalArguments();
    const auto find = [](const QString& name) -> const Subcommand* {
        for (const Subcommand& command : Subcommands()) {
            if (name == command.name) return &command;
        }
        return nullptr;
    };
    if (positional.isEmpty()) {
        if (parser.isSet(kHelp)) return {std::nullopt, GeneralHelp(), 0};
        return Usage("no command given");
    }
    // "zqv help read" gives the same text as "zqv read --help"; words after the command's name are
    // ignored.
    if (positional.first() == "help") {
        if (positional.size() == 1) return {std::nullopt, GeneralHelp(), 0};
        const Subcommand* command = find(positional.at(1));
        if (!command) return Usage("no such command: " + positional.at(1).toStdString());
        return {std::nullopt, CommandHelp(*command), 0};
    }
    const Subcommand* command = find(positional.first());
    if (!command) return Usage("no such command: " + positional.first().toStdString());
    // Comes before the checks of options and arguments, so that "zqv diff --help" works without a
    // file.
    if (parser.isSet(kHelp)) return {std::nullopt, CommandHelp(*command), 0};

    const std::string name = command->name;
    // optionNames() gives the names as typed, so "p" has to be traced to its option and from there
    // to the long name. For "zqv ports -p 3", "p" leads to kPort and "port", which is not in the
    // list of ports, and the message says that ports takes no option --p.
    for (const QString& option : parser.optionNames()) {
        bool allowed = false;
        for (const QCommandLineOption* known : kAllOptions) {
            if (known->names().contains(option))
                allowed = command->options.contains(known->names().constLast());
        }
        if (!allowed) return Usage(name + " takes no option --" + option.toStdString());
    }
    // The command itself is the first positional argument, hence the "- 1" below. For diff, which
    // takes one file, "zqv diff a b" has 2 and is refused for b, and "zqv diff" has 0 and lacks
    // its file.
    const qsizetype files = command->fileArgument ? 1 : 0;
    if (positional.size() - 1 > files)
        return Usage(name + ": unexpected argument " + positional.last().toStdString());
    if (command->fileRequired && positional.size() - 1 < files)
        return Usage(name + (command->command == Command::Check
                                 ? ": the folder of approved settings files is missing"
                                 : ": the settings file is missing"));

    // From here on each option is read whatever the command: one that the command does not take
    // was refused above, so it is unset and reads as empty or false.
    Options options;
    options.command = command->command;
    options.run = command->run;
    options.name = name;
    for (const QString& port : parser.values(kPort)) options.ports.push_back(port.toStdString());
    options.all = parser.isSet(kAll);
    for (const QString& port : parser.values(kExclude))
        options.exclude.push_back(port.toStdString());
    options.portsFrom = parser.value(kPortsFrom).toStdString();
    // Ports named one by one with --port leave nothing to exclude.
    if (!options.exclude.empty() && !options.all && options.portsFrom.empty())
        return Usage(name + ": --exclude goes with --all or --ports-from");
    if (parser.isSet(kJobs)) {
        bool number = false;
        // toInt reports a text that is no number, or one too large for an int, through its flag,
        // so "x" and "0" are both refused.
        options.jobs = parser.value(kJobs).toInt(&number);
        if (!number || options.jobs < 1)
            return Usage(name + ": --jobs takes a number of ports, 1 or more");
    }
    options.output = parser.value(kOutput).toStdString();
    options.yes = parser.isSet(kYes);
    options.verify = parser.isSet(kVerify);
    options.json = parser.isSet(kJson);
    options.dryRun = parser.isSet(kDryRun);
    options.quiet = parser.isSet(kQuiet);
    options.verbose = parser.isSet(kVerbose);
    if (options.quiet && options.verbose) return Usage(name + ": give -q or -v, not both");
    // One argument, two places: check gets it as its folder, the others as their file, and the
    // field not used stays empty. at(1) relies on each command in the table that has an argument
    // also requiring it, as diff, apply and check do.
    if (files)
        (command->command == Command::Check ? options.folder : options.file) =
            positional.at(1).toStdString();
    options.serial = parser.value(kSerial).toStdString();
    // Pairs each option with the field it fills, so that -n and --show share one check. An option
    // not given leaves its field alone; ShowHistory acts on these two when they are above 0, which
    // is why 0 is refused as a value.
    for (const auto& [option, value] :
         {std::pair{&kCount, &options.count}, {&kShow, &options.show}}) {
        if (!parser.isSet(*option)) continue;
        bool number = false;
        *value = parser.value(*option).toInt(&number);
        if (!number || *value < 1)
            return Usage(name + ": --" + option->names().constLast().toStdString() +
                         " takes a number from 1 up");
    }
    // history's --port only picks records; every other command with ports works on them.
    if (command->command != Command::History && command->options.contains("port")) {
        // Counts the kinds of choice and not the ports: --port 1 --port 2 is one way, --port 1
        // --all is two.
        const int ways =
            int(!options.ports.empty()) + int(options.all) + int(parser.isSet(kPortsFrom));
        // undo takes ports but has no --all, so its message names --port alone.
        if (ways == 0)
            return Usage(name + (command->options.contains("all")
                                     ? " needs --port, --all or --ports-from"
                                     : " needs --port"));
        if (ways > 1) return Usage(name + ": give one of --port, --all and --ports-from");
    }
    // Standard input can be read once, so it cannot serve both. The folder of check is not
    // compared, as it is kept in another field.
    if (options.portsFrom == kStandardInput && options.file == kStandardInput)
        return Usage(name + ": the port list and the settings file cannot both be standard input");
    // The one return that carries Options.
    return {options, {}, 0};
}

}  // namespace zqv::cli
