/*
 * Builds three help texts, each by filling a QCommandLineParser that is given nothing to parse and
 * taking its helpText(). The commands, exit statuses and options come from their tables, so a new
 * command shows up in the general help by itself; only help, which is not in the table, is added
 * by hand. helpText() takes the program's name from the QCoreApplication, so one must exist before
 * these are called.
 */
#include "cli/options/Help.h"

#include <QCommandLineParser>

#include <string_view>

#include "cli/ExitStatus.h"
#include "cli/options/OptionTable.h"

namespace zqv::cli {
namespace {

constexpr char kDescription[] =
    "Reads, compares and applies flowmeter settings files on serial ports, as the ZQVsetup "
    "window does, one port or several at once.";

// What a command's positional argument is, for its help.
const char* ArgumentDescription(const char* argument)
{
    // The string_view makes this compare characters, where == on two char pointers would compare
    // addresses. The argument must not be null; CommandHelp tests that before it calls.
    if (std::string_view(argument) == "FOLDER")
        return "The folder of approved settings files, as read -o FOLDER writes them.";
    if (std::string_view(argument) == "N")
        return "The change, as zqv history numbers them: 1 the newest.";
    return "The settings file.";
}

// "Commands:" and "Exit status:", from their tables.
QString Description()
{
    QString text = QString(kDescription) + "\n\nCommands:\n";
    // A negative width pads on the right: read gets six spaces after it, so the second column
    // lines up. A name over ten characters is not cut and would push its own line out.
    for (const Subcommand& command : Subcommands())
        text += QString("  %1 %2\n").arg(command.name, -10).arg(command.line);
    text += QString("  %1 %2\n\nExit status:\n").arg("help", -10).arg("help on a command");
    for (const ExitStatusMeaning& status : kExitStatuses)
        text +=
            QString("  %1 %2\n")
                .arg(static_cast<int>(status.status), -2)
                .arg(QString::fromUtf8(status.meaning.data(), qsizetype(status.meaning.size())));
    return text.trimmed();
}

}  // namespace

std::string CommandHelp(const Subcommand& command)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    parser.addPositionalArgument(command.name, "The command.", command.name);
    if (command.fileArgument)
        parser.addPositionalArgument(command.fileArgument,
                                     ArgumentDescription(command.fileArgument),
                                     command.fileRequired ? command.fileArgument : "");
    parser.addOption(option::kHelp);
    for (const QCommandLineOption* option : option::CommandOptions()) {
        // The long name stands last in an option's names and is the one a command lists: output
        // for {"o", "output"}. The help keeps the order of CommandOptions, not that of the
        // command's own list.
        if (command.options.contains(option->names().constLast()))
            parser.addOption(option::WordedFor(command.command, *option));
    }
    return parser.helpText().toStdString();
}

std::string HelpOnHelp()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows the help of a command: what it does and the options it takes. Without a command, "
        "zqv's own help: the commands and the exit statuses.");
    parser.addPositionalArgument("help", "The command.", "help");
    parser.addPositionalArgument("command", "The command to show the help of.", "[command]");
    parser.addOption(option::kHelp);
    return parser.helpText().toStdString();
}

std::string GeneralHelp()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    QStringList names;
    for (const Subcommand& command : Subcommands()) names << command.name;
    parser.addPositionalArgument("command", names.join(", ") + " or help.", "command [options]");
    parser.addOption(option::kHelp);
    parser.addOption(option::kVersion);
    return parser.helpText().toStdString();
}

}  // namespace zqv::cli
