/*
 * Holds the one table of commands: what each is called, how the two levels of help describe it,
 * which options and which positional argument it takes, and the function that runs it. The general
 * help prints the names with their short lines, and a command's own help prints its summary,
 * argument and options. Six of the ten commands run through RunOnPorts, so the Command value
 * beside the name is what tells their work apart later. The entries stand in the order the general
 * help lists them.
 */
#include "cli/Options.h"

#include "cli/HistoryCommand.h"
#include "cli/RecordCommand.h"
#include "cli/ports/IdentifyAll.h"
#include "cli/ports/ListPorts.h"
#include "cli/ports/RunOnPorts.h"

namespace zqv::cli {

// The table is built on the first call and is the same object on each later one. The word help has
// no entry, so code that needs the full list of words adds it, as the general help does. The name
// record is also tested in main, on the raw arguments and before this table is read, to choose the
// kind of application; renaming that command means changing both places.
const std::vector<Subcommand>& Subcommands()
{
    // Entries are filled by position: name, Command value, short line, summary, options, argument,
    // whether it is required, function. The short line and the summary are both plain strings, so
    // swapping them still compiles. Options go by their long names, as number for -n; a misspelt
    // one is silently absent from the command's help. A command without a positional argument has
    // nullptr there, which CommandHelp tests. FOLDER and N have descriptions of their own in the
    // help, and any other word is described as the settings file, so a new kind of argument needs
    // a new case there.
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
         {"port", "all", "ports-from", "exclude", "jobs", "output", "json", "metrics", "quiet",
          "verbose"},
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
         "the window's Send does. Fields the flowmeter refused are reported by name. After "
         "its question it asks the flowmeter's serial and model number again, and sends "
         "nothing to another flowmeter put on the port meanwhile (exit status 2).",
         {"port", "all", "ports-from", "exclude", "jobs", "yes", "verify", "dry-run", "json",
          "quiet", "verbose", "record", "operator", "paper"},
         "FILE",
         true,
         RunOnPorts},
        {"default",
         Command::Default,
         "restore the factory settings and show them",
         "Restores the factory settings, then prints the settings read back.",
         {"port", "all", "ports-from", "exclude", "jobs", "yes", "json", "quiet", "verbose",
          "record", "operator", "paper"},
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
         "holds its serial number (of several, the one with its model number too, then the one "
         "named for its port, as read -o FOLDER names them): same, differs (KEY FILE -> METER), "
         "or no file for its serial number. Nothing is sent but a read's own exchanges. Each "
         "line gives the calibration date as read. Exit status 0 when every flowmeter matches, "
         "1 when any differs or has no file, or with --calibration-older-than is due for "
         "calibration.",
         {"port", "all", "ports-from", "exclude", "jobs", "json", "metrics", "quiet", "verbose",
          "calibration-older-than", "date-order"},
         "FOLDER",
         true,
         RunOnPorts},
        {"history",
         Command::History,
         "the changes made to flowmeters, newest first",
         "Lists the recorded changes made to flowmeters by apply, default, undo and the "
         "window, newest first: time, port, serial number, model, operation, outcome and "
         "each changed field as KEY OLD -> NEW. --port P keeps the records of one port; "
         "--json prints the records themselves, as one array. --verify checks that no line "
         "was changed, removed or put in since it was written.",
         {"port", "serial", "number", "json", "show", "output", "verify"},
         nullptr,
         false,
         ShowHistory},
        {"undo",
         Command::Undo,
         "put back the settings from before the flowmeter's last change",
         "Reads the flowmeter, finds the newest recorded change of its serial and model number "
         "whose save was confirmed and that changed a field, shows what would change back and "
         "sends the settings from before that change, with SAVE, as apply does (and asks the "
         "serial and model number again after its question). When those settings are ones a "
         "file could not hold, lack a field the change set, or the last change of the serial "
         "number was another model's, nothing is sent (exit status 2). The undo is the newest "
         "change then: a second undo takes the first back.",
         {"port", "yes", "dry-run", "json", "quiet", "verbose", "record", "operator", "paper"},
         nullptr,
         false,
         RunOnPorts},
        {"record",
         Command::Record,
         "the PDF record of a change, for the lab's files",
         "Writes the record of the Nth change that zqv history lists (1 the newest) as a PDF: "
         "the instrument, the operation and its outcome, when, who, where and with which "
         "program, each setting as found and as left with its result, the history line's hash "
         "and link, and lines for a signature and a date.",
         {"port", "serial", "output", "operator", "paper"},
         "N",
         true,
         WriteRecord},
    };
    // The table lives until the program ends, so references to its entries stay valid after the
    // call. It is const and shared by all callers.
    return commands;
}

}  // namespace zqv::cli
