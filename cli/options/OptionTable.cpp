/*
 * Defines the options the commands share and, beside them, other wordings for history, record and
 * ports. A command's help walks CommandOptions(), keeps the options the command lists and passes
 * each through WordedFor, which finds another wording by the address of the shared object. The
 * objects are built at start-up from top to bottom and some copy names from earlier ones, so that
 * order must hold, and start-up code in another source file must not rely on them.
 */
#include "cli/options/OptionTable.h"

#include <utility>

#include "cli/ports/ListPorts.h"

namespace zqv::cli::option {

// The short name goes first and the long one last: CommandHelp looks up the last name in a
// command's list, so with the two swapped --port would drop out of the help without an error.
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
// The 64 is only wording. The option has no default value of its own, so the parser gives an empty
// string when --jobs is absent, and the number used must be kept equal to this text.
const QCommandLineOption kJobs("jobs", "Run at most N ports at once (default 64).", "N");
const QCommandLineOption kOutput(
    {"o", "output"},
    "Write the settings file here, whole or not at all, and only as a regular file (with "
    "several ports or --all: into this folder, made if missing, one file per serial number) "
    "instead of standard output.",
    "FILE");
const QCommandLineOption kYes({"y", "yes"}, "Change the flowmeter without asking.");
const QCommandLineOption kVerify("verify", "Read the flowmeter back and compare it with the file.");
const QCommandLineOption kJson(
    "json",
    "Machine-readable results on standard output: an array with one object per port (port, "
    "status, result, fields, errors), the failed ports included.");
const QCommandLineOption kDryRun("dry-run",
                                 "Read the flowmeter and show what would change; send nothing.");
// The text describes check and read because those two commands list metrics; giving it to another
// command needs words for that one too.
const QCommandLineOption kMetrics(
    "metrics",
    "Also write the run's metrics for Prometheus to FILE, replaced whole, whatever the run "
    "found (for the node exporter's textfile folder: "
    "/var/lib/prometheus/node-exporter/zqv.prom). check: whether each flowmeter answered and "
    "matches its file, the check's time, success and results; read: which flowmeter answered "
    "where. Both: each flowmeter's calibration date.",
    "FILE");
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
// main looks for the text --record in the raw arguments before any parser exists, to decide
// whether to start a QGuiApplication. A new name here needs the same change there, or a PDF would
// be written without one.
const QCommandLineOption kRecord(
    "record",
    "When the change ends, write its record as a PDF here (with several ports or --all: into "
    "this folder, made if missing, one file per serial number).",
    "FILE");
const QCommandLineOption kOperator(
    "operator", "The name the PDF record gives as the operator (default: the login name).", "NAME");
const QCommandLineOption kPaper("paper",
                                "The PDF record's paper: a4 or letter (default: from the locale).",
                                "SIZE");
const QCommandLineOption kCalibrationOlderThan(
    "calibration-older-than",
    "check: also say \"calibration due\" for each flowmeter calibrated more than DAYS days ago "
    "(exit status 1).",
    "DAYS");
const QCommandLineOption kDateOrder(
    "date-order",
    "check: read a calibration date with slashes as dmy (DD/MM/YYYY) or mdy (MM/DD/YYYY); "
    "without it only YYYY-MM-DD is read.",
    "ORDER");
// Help and version stay out of kCommandOptions: the help functions add them themselves, version to
// the general help alone.
const QCommandLineOption kHelp({"h", "help"}, "Show this help.");
const QCommandLineOption kVersion("version", "Show the version.");

namespace {

// Taking the names from kPort keeps p and port the same in both wordings. It also means kPort must
// be defined above this line, or names() would run on an object not yet built.
const QCommandLineOption kHistoryPort(kPort.names(),
                                      "history: only the records of this port, named as it was "
                                      "when the change was made.",
                                      "P");
const QCommandLineOption kHistoryOutput(kOutput.names(),
                                        "history --show: write the settings file here instead "
                                        "of standard output.",
                                        "FILE");
// The name is written out again here, so it must stay equal to the one in kJson; like kJson it has
// no value name, which makes it a switch.
const QCommandLineOption kHistoryJson("json",
                                      "The records themselves on standard output, as one JSON "
                                      "array, newest first.");
const QCommandLineOption kHistoryVerify(
    "verify",
    "Check that each record follows the line before it, as written; name the first that does "
    "not (exit status 1).");
// Each pair holds the shared option, then its wording for history. Options without a pair, such as
// serial, number and show, keep the shared text, which already speaks of history.
const std::pair<const QCommandLineOption*, const QCommandLineOption*> kHistoryWording[] = {
    {&kPort, &kHistoryPort},
    {&kOutput, &kHistoryOutput},
    {&kJson, &kHistoryJson},
    {&kVerify, &kHistoryVerify}};
const QCommandLineOption kRecordOutput(kOutput.names(),
                                       "Write the PDF here (- for standard output).", "FILE");
const QCommandLineOption kRecordSerial(kSerial.names(),
                                       "Number the records of this serial number alone.", "SN");
const QCommandLineOption kRecordPort(kPort.names(),
                                     "Number the records of this port alone, named as it was "
                                     "when the change was made.",
                                     "P");
// The options operator and paper have no pair: their shared text fits the record command as it is.
const std::pair<const QCommandLineOption*, const QCommandLineOption*> kRecordWording[] = {
    {&kPort, &kRecordPort}, {&kOutput, &kRecordOutput}, {&kSerial, &kRecordSerial}};

// zqv ports lists ports, it runs nothing on them: its objects have keys of their own.
QCommandLineOption PortsJson()
{
    // The keys come from the list in ListPorts.h, so a key added there appears in this help too.
    QStringList keys;
    for (const std::string_view key : kPortRowJsonKeys)
        keys << QString::fromLatin1(key.data(), qsizetype(key.size()));
    return QCommandLineOption(
        "json", "Machine-readable ports on standard output: an array with one object per port (" +
                    keys.join(", ") + ").");
}
const QCommandLineOption kPortsJson = PortsJson();

// An option left out here never shows in a command's help, even if the command lists it. The order
// is the help's: history shows port, output, verify, json, serial, number, show, though its own
// list puts serial second.
const QCommandLineOption* const kCommandOptions[] = {
    &kPort,     &kAll,    &kPortsFrom, &kExclude, &kJobs,
    &kOutput,   &kYes,    &kVerify,    &kDryRun,  &kJson,
    &kMetrics,  &kQuiet,  &kVerbose,   &kSerial,  &kCount,
    &kShow,     &kRecord, &kOperator,  &kPaper,   &kCalibrationOlderThan,
    &kDateOrder};

}  // namespace

std::span<const QCommandLineOption* const> CommandOptions()
{
    return kCommandOptions;
}

// The match is by address, so the argument must be the shared object itself; a copy of kVerify
// would come back with the shared wording. For history, kVerify gives kHistoryVerify; for apply it
// comes back unchanged. Since the argument itself may be returned, a temporary must not be passed.
const QCommandLineOption& WordedFor(Command command, const QCommandLineOption& option)
{
    if (command == Command::History) {
        for (const auto& [shared, worded] : kHistoryWording)
            if (&option == shared) return *worded;
    }
    if (command == Command::Record) {
        for (const auto& [shared, worded] : kRecordWording)
            if (&option == shared) return *worded;
    }
    if (command == Command::Ports && &option == &kJson) return kPortsJson;
    return option;
}

}  // namespace zqv::cli::option
