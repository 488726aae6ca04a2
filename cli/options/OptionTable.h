#pragma once

#include <QCommandLineOption>

#include <span>

#include "cli/Command.h"

// Every option zqv takes, once: the parser, each command's help and the check of which command
// takes which option all read them from here.
namespace zqv::cli::option {

extern const QCommandLineOption kPort;
extern const QCommandLineOption kAll;
extern const QCommandLineOption kPortsFrom;
extern const QCommandLineOption kExclude;
extern const QCommandLineOption kJobs;
extern const QCommandLineOption kOutput;
extern const QCommandLineOption kYes;
extern const QCommandLineOption kVerify;
extern const QCommandLineOption kJson;
extern const QCommandLineOption kDryRun;
extern const QCommandLineOption kMetrics;
extern const QCommandLineOption kQuiet;
extern const QCommandLineOption kVerbose;
extern const QCommandLineOption kSerial;
extern const QCommandLineOption kCount;
extern const QCommandLineOption kShow;
extern const QCommandLineOption kRecord;
extern const QCommandLineOption kOperator;
extern const QCommandLineOption kPaper;
extern const QCommandLineOption kCalibrationOlderThan;
extern const QCommandLineOption kDateOrder;
extern const QCommandLineOption kHelp;
extern const QCommandLineOption kVersion;

// The options a command may take (help and version aside), in the order help lists them.
std::span<const QCommandLineOption* const> CommandOptions();

// The option as the command's help words it: history and record work on records and ports
// lists ports, so the options they share with the commands that run on ports read otherwise
// there.
const QCommandLineOption& WordedFor(Command command, const QCommandLineOption& option);

}  // namespace zqv::cli::option
