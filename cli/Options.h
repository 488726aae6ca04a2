#pragma once

#include <QStringList>

#include "cli/Command.h"

#include <optional>
#include <string>
#include <vector>

namespace zqv::cli {

struct Options;

// The subcommands and what each accepts: dispatch and help both come from this table.
struct Subcommand {
    const char* name;
    Command command;
    const char* line;          // its line under "Commands:"
    const char* summary;       // its own help
    QStringList options;       // the long names it takes
    const char* fileArgument;  // its positional FILE, or nullptr
    bool fileRequired;
    int (*run)(const Options&);  // the command's work; gives the exit status
};
const std::vector<Subcommand>& Subcommands();

struct Options {
    Command command = Command::Read;
    std::string name;                      // the subcommand as given
    int (*run)(const Options&) = nullptr;  // its row's work
    std::vector<std::string> ports;
    bool all = false;
    std::string portsFrom;             // a port list's file; "-" for standard input
    std::vector<std::string> exclude;  // with --all or --ports-from: ports left out
    int jobs = 64;                     // the most ports run at once
    std::string file;
    std::string folder;  // check: the approved settings files
    std::string output;
    std::string metrics;  // read, check: the Prometheus metrics' file; empty: none
    bool yes = false;
    bool verify = false;
    bool json = false;
    bool dryRun = false;
    bool quiet = false;
    bool verbose = false;
    std::string serial;             // history: only this flowmeter's records
    int count = 0;                  // history: at most this many; 0: all
    int show = 0;                   // history: the record whose settings before to write; 0: none
    std::string record;             // apply, default, undo: the PDF record's file or folder
    std::string operatorName;       // the PDF record's operator; empty: the login name
    std::string paper;              // a4, letter; empty: from the locale
    int calibrationOlderThan = -1;  // check: days; -1: not asked
    std::string dateOrder;          // check: dmy, mdy; empty: ISO 8601 dates alone
};

// What the command line asks for, or the text to print and the status to leave with
// (help: 0 on standard output; a usage error: 2 on standard error).
struct ParseResult {
    std::optional<Options> options;
    std::string message;
    int status = 0;
};
ParseResult ParseCommandLine(const QStringList& arguments);

}  // namespace zqv::cli
