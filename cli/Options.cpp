/*
 * Turns the argument list into an Options value, or into a text and an exit status when there is
 * nothing to run. One parser knows the options of all commands; the row found in Subcommands()
 * then decides which of them this command takes, whether a FILE belongs to it and which function
 * will do its work. Version and help requests are answered before those checks. After them the
 * values are converted and range-checked, and last come the rules on combinations, which read the
 * fields already filled in. The first rule broken ends the parse, so one call reports one error.
 */
#include "cli/Options.h"

#include <QCommandLineParser>

#include <utility>

#include "cli/ExitStatus.h"
#include "cli/options/Help.h"
#include "cli/options/OptionTable.h"
#include "record/RecordPdf.h"
#include "settingsfile/CalibrationDate.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

namespace zqv::cli {
namespace {

using namespace option;

// Compared with output names as well as input names: --metrics and --record refuse it.
constexpr std::string_view kStandardInput = "-";

// A usage error points at the help of the command it concerns, when there is one.
ParseResult Usage(const std::string& message, const std::string& command = {})
{
    const std::string help = command.empty() ? "zqv --help" : "zqv help " + command;
    return {std::nullopt, "zqv: " + message + "\nTry '" + help + "'.\n",
            static_cast<int>(ExitStatus::Usage)};
}

}  // namespace

ParseResult ParseCommandLine(const QStringList& arguments)
{
    // The pointer leads into the table itself, not to a copy, and null means no such command.
    const auto find = [](const QString& name) -> const Subcommand* {
        for (const Subcommand& command : Subcommands()) {
            if (name == command.name) return &command;
        }
        return nullptr;
    };
    QCommandLineParser parser;
    parser.addPositionalArgument("command", "");
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    // With every command's options registered, one that belongs to another command still parses
    // here; the loop over optionNames() below refuses it and can then name the command.
    for (const QCommandLineOption* option : CommandOptions()) parser.addOption(*option);
    // parse() only reports failure, where process() would print and exit by itself; so the text
    // and status stay with the caller. It expects the program's name as the first argument.
    if (!parser.parse(arguments)) {
        // An option no command takes: its command is the first argument, as zqv is called.
        const Subcommand* command = find(arguments.value(1));
        return Usage(parser.errorText().toStdString(), command ? command->name : "");
    }
    // Tested before the command is looked up, so --version is answered even beside an unknown
    // command.
    if (parser.isSet(kVersion)) return {std::nullopt, std::string("zqv ") + ZQV_VERSION + "\n", 0};

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        if (parser.isSet(kHelp)) return {std::nullopt, GeneralHelp(), 0};
        return Usage("no command given");
    }
    if (positional.first() == "help") {
        // Words after the second are ignored: "help" followed by a command and more prints that
        // command's help.
        if (positional.size() == 1) return {std::nullopt, GeneralHelp(), 0};
        if (positional.at(1) == "help") return {std::nullopt, HelpOnHelp(), 0};
        const Subcommand* command = find(positional.at(1));
        if (!command) return Usage("no such command: " + positional.at(1).toStdString());
        return {std::nullopt, CommandHelp(*command), 0};
    }
    const Subcommand* command = find(positional.first());
    if (!command) return Usage("no such command: " + positional.first().toStdString());
    // Comes before the checks on options and FILE, so --help works on a command line that is still
    // incomplete.
    if (parser.isSet(kHelp)) return {std::nullopt, CommandHelp(*command), 0};

    const std::string name = command->name;
    // optionNames() gives names as typed, short or long, while the table lists long ones. Each is
    // therefore traced to its option, whose last name is looked up: -q is found among the names of
    // its option and tested by the long name there.
    for (const QString& option : parser.optionNames()) {
        bool allowed = false;
        for (const QCommandLineOption* known : CommandOptions()) {
            if (known->names().contains(option))
                allowed = command->options.contains(known->names().constLast());
        }
        if (!allowed) return Usage(name + " takes no option --" + option.toStdString(), name);
    }
    const qsizetype files = command->fileArgument ? 1 : 0;
    // The command itself is the first positional, hence the minus 1. One extra word after a
    // command without a FILE gives 2 - 1 = 1, more than 0, and is refused.
    if (positional.size() - 1 > files)
        return Usage(name + ": unexpected argument " + positional.last().toStdString(), name);
    if (command->fileRequired && positional.size() - 1 < files)
        return Usage(name + (command->command == Command::Check
                                 ? ": the folder of approved settings files is missing"
                             : command->command == Command::Record
                                 ? ": which change? give N as zqv history numbers them"
                                 : ": the settings file is missing"),
                     name);

    Options options;
    options.command = command->command;
    options.run = command->run;
    options.name = name;
    for (const QString& port : parser.values(kPort)) options.ports.push_back(port.toStdString());
    options.all = parser.isSet(kAll);
    for (const QString& port : parser.values(kExclude))
        options.exclude.push_back(port.toStdString());
    options.portsFrom = parser.value(kPortsFrom).toStdString();
    if (!options.exclude.empty() && !options.all && options.portsFrom.empty())
        return Usage(name + ": --exclude goes with --all or --ports-from", name);
    if (parser.isSet(kJobs)) {
        bool number = false;
        // toInt clears the flag for text that is no number and for one too large for an int.
        // Without --jobs the default in Options stays.
        options.jobs = parser.value(kJobs).toInt(&number);
        if (!number || options.jobs < 1)
            return Usage(name + ": --jobs takes a number of ports, 1 or more", name);
    }
    options.output = parser.value(kOutput).toStdString();
    options.metrics = parser.value(kMetrics).toStdString();
    // isSet is asked because an empty value alone can't tell an option left out from one given as
    // "".
    if (parser.isSet(kMetrics) && (options.metrics.empty() || options.metrics == kStandardInput))
        return Usage(name + ": --metrics takes the name of a file");
    options.yes = parser.isSet(kYes);
    options.verify = parser.isSet(kVerify);
    options.json = parser.isSet(kJson);
    options.dryRun = parser.isSet(kDryRun);
    options.quiet = parser.isSet(kQuiet);
    options.verbose = parser.isSet(kVerbose);
    if (options.quiet && options.verbose) return Usage(name + ": give -q or -v, not both", name);
    if (files)
        (command->command == Command::Check ? options.folder : options.file) =
            positional.at(1).toStdString();
    options.serial = parser.value(kSerial).toStdString();
    // Each option is paired with the field it fills. Values start at 1 because 0 in these fields
    // means not given, which the --verify rule below relies on.
    for (const auto& [option, value] :
         {std::pair{&kCount, &options.count}, {&kShow, &options.show}}) {
        if (!parser.isSet(*option)) continue;
        bool number = false;
        *value = parser.value(*option).toInt(&number);
        if (!number || *value < 1)
            return Usage(name + ": --" + option->names().constLast().toStdString() +
                             " takes a number from 1 up",
                         name);
    }
    options.record = parser.value(kRecord).toStdString();
    if (parser.isSet(kRecord) && options.record.empty())
        return Usage(name + ": --record needs a file name");
    if (options.record == kStandardInput)
        return Usage(name + ": --record -: the report goes to standard output; name a file");
    options.operatorName = parser.value(kOperator).toStdString();
    if (parser.isSet(kOperator) && options.operatorName.empty())
        return Usage(name + ": --operator needs a name");
    options.paper = parser.value(kPaper).toStdString();
    if (parser.isSet(kPaper) && !PaperNamed(options.paper))
        return Usage(name + ": --paper takes a4 or letter");
    options.dateOrder = parser.value(kDateOrder).toStdString();
    if (parser.isSet(kDateOrder) && !DateOrderNamed(options.dateOrder))
        return Usage(name + ": --date-order takes dmy or mdy");
    if (parser.isSet(kCalibrationOlderThan)) {
        bool number = false;
        // 0 is a valid age here, so the field's "not asked" is -1.
        options.calibrationOlderThan = parser.value(kCalibrationOlderThan).toInt(&number);
        if (!number || options.calibrationOlderThan < 0)
            return Usage(name + ": --calibration-older-than takes a number of days, 0 or more");
    }
    if (parser.isSet(kDateOrder) && !parser.isSet(kCalibrationOlderThan))
        return Usage(name + ": --date-order goes with --calibration-older-than");
    // The record command takes both without --record; any other command must have it.
    if ((parser.isSet(kOperator) || parser.isSet(kPaper)) && command->command != Command::Record &&
        !parser.isSet(kRecord))
        return Usage(name + ": --operator and --paper go with --record");
    if (command->command == Command::History && options.verify &&
        (options.show > 0 || options.json || !options.serial.empty() || !options.ports.empty() ||
         options.count > 0))
        return Usage(name + ": --verify checks the whole history: give it alone");
    // history's and record's --port only pick records; every other command with ports works
    // on them.
    if (command->command != Command::History && command->command != Command::Record &&
        command->options.contains("port")) {
        // Counts the ways of choosing ports, not the ports: --port given twice is one way, --port
        // together with --all makes two and is refused.
        const int ways =
            int(!options.ports.empty()) + int(options.all) + int(parser.isSet(kPortsFrom));
        if (ways == 0)
            return Usage(
                name + (command->options.contains("all") ? " needs --port, --all or --ports-from"
                                                         : " needs --port"),
                name);
        if (ways > 1) return Usage(name + ": give one of --port, --all and --ports-from", name);
    }
    // Standard input can be read through only once, so it can't supply both.
    if (options.portsFrom == kStandardInput && options.file == kStandardInput)
        return Usage(name + ": the port list and the settings file cannot both be standard input",
                     name);
    // Filled options tell the caller to run the command; help and version also carry status 0, but
    // leave them empty.
    return {options, {}, 0};
}

}  // namespace zqv::cli
