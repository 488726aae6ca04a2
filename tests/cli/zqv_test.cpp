#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <memory>
#include <regex>
#include <vector>

#include "protocol/SettingCommands.h"
#include "setup/FormMessages.h"
#include "settingsfile/SettingsFile.h"
#include "sim/PtyFlowmeter.h"
#include "tests/cli/PortsInProfile.h"
#include "tests/cli/TranscriptLines.h"
#include "tests/support/DeviceRacer.h"
#include "tests/support/Minicom.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SimulatorOnCom.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

using testing::RunZqv;
using testing::ZqvRun;

ZqvRun Zqv(const QStringList& arguments)
{
    return RunZqv(ZQV_CLI, arguments);
}

QString Port(const sim::PtyFlowmeter& flowmeter)
{
    return QString::fromStdString(flowmeter.devicePath());
}

// Settings unlike the factory's, that every model can take.
sim::Settings Configured(sim::Model model)
{
    sim::Settings settings = sim::Flowmeter(model).current;
    settings.sampleRate = 120;
    settings.displayUpdateRate = 700;
    settings.analogSpan = 40;
    settings.analogZero = -7;
    settings.unitsBasis = 'V';
    settings.unitsScale = model == sim::Model::Series58 ? 0 : 1;
    settings.gas = model == sim::Model::Series58 ? "M45" : "6";
    if (model == sim::Model::Series597) {
        settings.scrollMode = "FTP";
        settings.scrollRate = 6;
    }
    return settings;
}

class Folder {
public:
    QString File(const QString& name) const { return m_dir.filePath(name); }
    QString Write(const QString& name, const std::string& text) const
    {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return File(name);
    }
    std::string Read(const QString& name) const
    {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir m_dir;
};

// Runs zqv and presses Ctrl+C once the flowmeter's transcript ends with `awaited`, well inside
// the wait for its answer.
ZqvRun InterruptOnceReceived(const sim::PtyFlowmeter& flowmeter, const QStringList& arguments,
                             const std::string& awaited)
{
    using namespace std::chrono_literals;
    QProcess zqv;
    zqv.setStandardInputFile(QProcess::nullDevice());
    zqv.start(ZQV_CLI, arguments);
    ZqvRun run;
    if (!zqv.waitForStarted()) return run;
    for (int i = 0; i < 2000 && !flowmeter.transcript().ends_with(awaited); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(flowmeter.transcript().ends_with(awaited)) << flowmeter.transcript();
    std::this_thread::sleep_for(50ms);
    ::kill(pid_t(zqv.processId()), SIGINT);
    if (!zqv.waitForFinished(30000)) return run;
    run.status = zqv.exitStatus() == QProcess::NormalExit ? zqv.exitCode() : -1;
    run.out = zqv.readAllStandardOutput().toStdString();
    run.err = zqv.readAllStandardError().toStdString();
    return run;
}

class RoundTrip : public ::testing::TestWithParam<sim::Model> {};

TEST_P(RoundTrip, ReadWriteApplyAndReadBackEqual)
{
    Folder folder;
    sim::PtyFlowmeter original(testing::ModelOptions(GetParam()));
    original.setCurrent(Configured(GetParam()));

    const ZqvRun read = Zqv({"read", "--port", Port(original), "-o", folder.File("kept.json")});
    ASSERT_EQ(read.status, 0) << read.err;
    const auto kept = ReadSettingsFile(folder.Read("kept.json"));
    ASSERT_TRUE(std::holds_alternative<SettingsRecord>(kept));

    sim::PtyFlowmeter replacement(testing::ModelOptions(GetParam()));
    const ZqvRun apply =
        Zqv({"apply", "--yes", "--verify", "--port", Port(replacement), folder.File("kept.json")});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(replacement.saved(), Configured(GetParam()));

    const ZqvRun diff = Zqv({"diff", "--port", Port(replacement), folder.File("kept.json")});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    const ZqvRun back = Zqv({"read", "--port", Port(replacement)});
    ASSERT_EQ(back.status, 0);
    EXPECT_EQ(std::get<SettingsRecord>(ReadSettingsFile(back.out)).settings,
              std::get<SettingsRecord>(kept).settings);
}

INSTANTIATE_TEST_SUITE_P(Zqv, RoundTrip,
                         ::testing::Values(sim::Model::Series58, sim::Model::Series59,
                                           sim::Model::Series597));

TEST(Zqv, ABadFileIsRefusedWithItsMessageAndNothingOnTheWire)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter;
    const QString file =
        folder.Write("bad.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 0}})");
    for (const QStringList& arguments :
         {QStringList{"apply", "--yes", "--port", Port(flowmeter), file},
          QStringList{"diff", "--port", Port(flowmeter), file}}) {
        const ZqvRun run = Zqv(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "zqv: " + file.toStdString() +
                               ": settings.sample_rate: 0 is not an integer from 1 to 1000\n");
    }
    EXPECT_EQ(flowmeter.transcript(), "");
}

TEST(Zqv, ApplyAsksForConfirmationAndWithoutATerminalRefusesToRun)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter;
    const QString file =
        folder.Write("rate.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9}})");
    for (const QStringList& arguments : {QStringList{"apply", "--port", Port(flowmeter), file},
                                         QStringList{"default", "--port", Port(flowmeter)}}) {
        const ZqvRun run = Zqv(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("confirm with --yes"), std::string::npos) << run.err;
    }
    EXPECT_EQ(flowmeter.transcript(), "");
}

TEST(Zqv, CtrlCCancelsAsEscapeDoesPuttingTheRateBackAndSavingNothing)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter;
    const sim::Settings savedBefore = flowmeter.saved();
    const QString file = folder.Write(
        "f.json", R"({"format": "zqvsetup/1", "settings": {"display_update_rate": 1200}})");

    // The read that apply starts with, counted, so that the flowmeter can fall silent at the
    // first setting command of the send that follows it.
    ASSERT_EQ(Zqv({"read", "--port", Port(flowmeter)}).status, 0);
    sim::Faults faults;
    faults.silentAfterCommands = CommandLines(flowmeter.transcript()) + 2;  // RSR and 2 ms
    flowmeter.setFaults(faults);
    flowmeter.clearTranscript();

    const std::string silenced = "SSR0002\rSUR1200\r";
    const ZqvRun run = InterruptOnceReceived(
        flowmeter, {"apply", "--yes", "--port", Port(flowmeter), file}, silenced);
    EXPECT_EQ(run.status, 6);
    // The silent flowmeter never acknowledged the rate put back after its 2 ms.
    EXPECT_EQ(run.err, Port(flowmeter).toStdString() +
                           ": the sample rate was not put back, so the flowmeter may be left at "
                           "2 ms (its rate was " +
                           std::to_string(savedBefore.sampleRate) +
                           " ms)\n"
                           "Cancelled. The flowmeter's saved settings were not changed.\n");
    EXPECT_EQ(flowmeter.transcript().find("SAVE"), std::string::npos) << flowmeter.transcript();
    EXPECT_TRUE(
        flowmeter.transcript().ends_with(silenced + SampleRateCommand(savedBefore.sampleRate)))
        << flowmeter.transcript();
    EXPECT_EQ(flowmeter.saved(), savedBefore);
}

const std::string kNotConfirmed =
    "; the save was not confirmed, so the flowmeter's saved settings may be unchanged\n";

// Exit 0 needs a save the flowmeter confirmed; a refused one is status 7, with what was sent
// and the flowmeter's own answer: an error line says the saved settings stayed as they were.
TEST(Zqv, ARefusedSaveIsNotConfirmedAfterApplyAndAfterDefault)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter;
    flowmeter.refuse("SAVE");
    const sim::Settings savedBefore = flowmeter.saved();
    const QString file = folder.Write(
        "f.json",
        R"({"format": "zqvsetup/1", "settings": {"display_update_rate": 1200, "gas": "Oxygen"}})");

    const ZqvRun apply = Zqv({"apply", "--yes", "--verify", "--port", Port(flowmeter), file});
    EXPECT_EQ(apply.status, 7);
    EXPECT_EQ(apply.out, "");
    const std::string refused =
        "; the flowmeter refused the save (it answered ERR05), so its saved settings are "
        "unchanged\n";
    const std::string port = Port(flowmeter).toStdString();
    EXPECT_EQ(apply.err, port + ": sent: gas, display_update_rate" + refused);
    const ZqvRun restore = Zqv({"default", "--yes", "--port", Port(flowmeter)});
    EXPECT_EQ(restore.status, 7);
    EXPECT_EQ(restore.err, port + ": sent: the factory settings" + refused);
    EXPECT_EQ(flowmeter.saved(), savedBefore);
}

// A put-back that the flowmeter refuses leaves it at 2 ms; the next apply finds 2 and never
// saves it on that ground alone. A file that gives the rate is the user's word, 2 ms included.
TEST(Zqv, A2MsRateLeftByAFailedPutBackIsNeverSavedUnasked)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter;
    const int ownRate = flowmeter.saved().sampleRate;
    ASSERT_NE(ownRate, 2);
    flowmeter.refuse("SSR" + std::string(4 - std::to_string(ownRate).size(), '0') +
                     std::to_string(ownRate));
    const std::string port = Port(flowmeter).toStdString();

    const ZqvRun read = Zqv({"read", "--port", Port(flowmeter)});
    EXPECT_EQ(read.status, 4) << read.err;
    ASSERT_EQ(flowmeter.current().sampleRate, 2) << "the put-back was refused";

    const QString other = folder.Write(
        "other.json", R"({"format": "zqvsetup/1", "settings": {"display_update_rate": 1200}})");
    flowmeter.clearTranscript();
    const ZqvRun apply = Zqv({"apply", "--yes", "--port", Port(flowmeter), other});
    EXPECT_EQ(apply.status, 7) << apply.err;
    EXPECT_NE(apply.err.find(port + ": sent: display_update_rate; not saved, as the flowmeter's "
                                    "sample rate was 2 ms"),
              std::string::npos)
        << apply.err;
    EXPECT_EQ(flowmeter.transcript().find("SAVE\r"), std::string::npos);
    EXPECT_EQ(flowmeter.saved().sampleRate, ownRate);

    const QString fast =
        folder.Write("fast.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 2}})");
    const ZqvRun chosen = Zqv({"apply", "--yes", "--port", Port(flowmeter), fast});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(flowmeter.saved().sampleRate, 2);
}

// Once SAVE has gone out, Ctrl+C cannot undo it: the save is not confirmed, not cancelled.
TEST(Zqv, CtrlCWhileTheSaveIsAwaitedIsNotConfirmedNotCancelled)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter;
    const QString file = folder.Write(
        "f.json", R"({"format": "zqvsetup/1", "settings": {"display_update_rate": 1200}})");
    // A first apply counts the command lines before SAVE; the second goes unanswered there.
    ASSERT_EQ(Zqv({"apply", "--yes", "--port", Port(flowmeter), file}).status, 0);
    const std::string first = flowmeter.transcript();
    ASSERT_NE(first.find("SAVE\r"), std::string::npos);
    sim::Faults faults;
    faults.silentAfterCommands = CommandLines(first.substr(0, first.find("SAVE\r")));
    flowmeter.setFaults(faults);
    flowmeter.clearTranscript();

    const ZqvRun run = InterruptOnceReceived(
        flowmeter, {"apply", "--yes", "--port", Port(flowmeter), file}, "SAVE\r");
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.err,
              Port(flowmeter).toStdString() + ": sent: display_update_rate" + kNotConfirmed);
    EXPECT_TRUE(flowmeter.transcript().ends_with("SAVE\r")) << "nothing after the save";
}

// A refusal is an error line, told field by field in the flowmeter's own words; everything
// else went out and was saved, and a verify that finds only the refused fields different does
// not hide them behind 5.
TEST(Zqv, RefusedFieldsAreNamedAndStayStatusFourUnderVerify)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter(testing::ModelOptions(sim::Model::Series59));
    flowmeter.refuse("SAS");
    flowmeter.refuse("SG");
    const QString file = folder.Write(
        "f.json",
        R"({"format": "zqvsetup/1", "settings": {"analog_span": 30, "gas": "Oxygen", "sample_rate": 9}})");

    ZqvRun run = Zqv({"apply", "--yes", "--port", Port(flowmeter), file});
    EXPECT_EQ(run.status, 4);
    // Each refusal, then one line with what was acknowledged and saved beside them.
    const std::string refusals =
        "refused: gas: the flowmeter answered ERR05\n"
        "refused: analog_span: the flowmeter answered ERR05\n" +
        Port(flowmeter).toStdString() +
        ": acknowledged and saved: sample_rate; refused: gas, analog_span\n";
    EXPECT_EQ(run.err, refusals);
    EXPECT_EQ(flowmeter.saved().sampleRate, 9);  // the other fields went out and were saved

    run = Zqv({"apply", "--yes", "--verify", "--port", Port(flowmeter), file});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, refusals);
    EXPECT_NE(run.out.find("verified: the flowmeter holds the file's settings that it took"),
              std::string::npos)
        << run.out;
}

TEST(Zqv, DiffShowsEachDifferingFieldAndExitsOne)
{
    Folder folder;
    sim::PtyFlowmeter flowmeter(testing::ModelOptions(sim::Model::Series597));
    sim::Settings settings = flowmeter.current();
    settings.sampleRate = 100;
    flowmeter.setCurrent(settings);
    const QString file = folder.Write(
        "f.json",
        R"({"format": "zqvsetup/1", "settings": {"sample_rate": 250, "scroll_rate": 9}})");

    const ZqvRun text = Zqv({"diff", "--port", Port(flowmeter), file});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("sample_rate: flowmeter \"100\", file \"250\"\n"), std::string::npos)
        << text.out;

    const ZqvRun json = Zqv({"diff", "--json", "--port", Port(flowmeter), file});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"equal\": false"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"key\": \"sample_rate\""), std::string::npos) << json.out;
}

// A record from the flowmeter's identity on: what two reads of one flowmeter share.
std::string AfterTheTimeRead(const std::string& record)
{
    const std::size_t identity = record.find("\"flowmeter\"");
    return identity == std::string::npos ? record : record.substr(identity);
}

// Another user's program waiting for the device gets it only once zqv is done with it: from
// the probe to the last reply the device stays open and exclusive, and the line carries
// exactly what it carries without the waiter. A Read, and the search of --all (Find's).
class WaitingProgram : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(WaitingProgram, NeverGetsTheDeviceDuringAnOperation)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a program as another user";
    sim::PtyFlowmeter flowmeter;
    const PortsInProfile ports({{1, flowmeter.devicePath()}});
    QStringList arguments;
    for (const char* argument : GetParam())
        arguments << (argument == std::string("PORT") ? Port(flowmeter) : QString(argument));
    const ZqvRun alone = Zqv(arguments);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string transcript = flowmeter.takeTranscript();

    // The moment between two opens is short: a few rounds give the waiter its chances.
    for (int round = 0; round < 3; ++round) {
        // What the line had carried when the waiter got the device: all of it, if zqv was done.
        std::string whenGot;
        testing::DeviceRacer waiter(flowmeter.devicePath(),
                                    [&] { whenGot = flowmeter.transcript(); });
        ASSERT_TRUE(waiter.started());
        const ZqvRun raced = Zqv(arguments);
        const testing::DeviceRacer::Catch caught = waiter.Result(10000);
        EXPECT_EQ(raced.status, 0) << raced.err;
        EXPECT_EQ(AfterTheTimeRead(raced.out), AfterTheTimeRead(alone.out));
        EXPECT_EQ(flowmeter.takeTranscript(), transcript);
        ASSERT_TRUE(caught.got) << "the waiter never got the device, even after zqv";
        EXPECT_EQ(whenGot, transcript) << "the waiter got the device during the operation";
        EXPECT_EQ(caught.bytesRead, 0) << "the waiter read replies meant for zqv";
    }
}

INSTANTIATE_TEST_SUITE_P(Zqv, WaitingProgram,
                         ::testing::Values(std::vector<const char*>{"read", "--port", "PORT"},
                                           std::vector<const char*>{"identify", "--all",
                                                                    "--json"}));

TEST(Zqv, NoFlowmeterExitsThreeWithTheCauseOnStandardError)
{
    // A device that is not there (a hung-up pseudo-terminal's name may serve another test).
    const ZqvRun run = Zqv({"identify", "--port", "/nonexistent/ttyUSB7"});
    EXPECT_EQ(run.status, 3);
    // The port as the user gave it, and no button to press in a shell.
    EXPECT_EQ(run.err,
              "/nonexistent/ttyUSB7: The flowmeter was not found.\n"
              "  /nonexistent/ttyUSB7 does not exist.\n");
}

TEST(Zqv, UsageErrorsExitTwoAndHelpFollowsTheConventions)
{
    EXPECT_EQ(Zqv({}).status, 2);
    EXPECT_EQ(Zqv({"fly"}).status, 2);
    EXPECT_EQ(Zqv({"read"}).status, 2);  // no port
    EXPECT_EQ(Zqv({"read", "--port", "COM9"}).status, 2);
    EXPECT_EQ(Zqv({"read", "--port", "1", "--verify"}).status, 2);  // not an option of read
    EXPECT_EQ(Zqv({"diff", "--port", "1"}).status, 2);              // no file
    // A usage error points at the help of its command, or at zqv's own without one.
    EXPECT_EQ(Zqv({"read", "--port", "1", "--verify"}).err,
              "zqv: read takes no option --verify\nTry 'zqv help read'.\n");
    EXPECT_EQ(Zqv({"read", "--bogus"}).err, "zqv: Unknown option 'bogus'.\nTry 'zqv help read'.\n");
    EXPECT_EQ(Zqv({"fly"}).err, "zqv: no such command: fly\nTry 'zqv --help'.\n");

    const ZqvRun version = Zqv({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("zqv 1.")) << version.out;

    const ZqvRun help = Zqv({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("\n  130 a second Ctrl+C ended zqv at once\n"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("Exit status:\n  0  everything asked was done and confirmed"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("apply"), std::string::npos);
    for (const QStringList& arguments :
         {QStringList{"help", "apply"}, QStringList{"apply", "--help"}}) {
        const ZqvRun command = Zqv(arguments);
        EXPECT_EQ(command.status, 0);
        EXPECT_NE(command.out.find("--verify"), std::string::npos) << command.out;
    }
    // history's --port picks records and its --json prints records: its help says so, and
    // not what the same options do for the commands that work on ports.
    const std::string history = Zqv({"help", "history"}).out;
    EXPECT_NE(history.find("only the records of this port"), std::string::npos) << history;
    EXPECT_EQ(history.find("run at once"), std::string::npos) << history;
    EXPECT_EQ(history.find("one object per port"), std::string::npos) << history;

    // help is listed among the commands, and has help of its own.
    const ZqvRun helpOnHelp = Zqv({"help", "help"});
    EXPECT_EQ(helpOnHelp.status, 0) << helpOnHelp.err;
    EXPECT_NE(helpOnHelp.out.find("Shows the help of a command"), std::string::npos);
}

// zqv help ports names exactly the keys that zqv ports --json writes.
TEST(Zqv, PortsHelpNamesTheKeysOfItsJson)
{
    const ZqvRun ports = Zqv({"ports", "--json"});
    ASSERT_EQ(ports.status, 0) << ports.err;
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(ports.out)).array();
    ASSERT_FALSE(rows.isEmpty());
    const QStringList keys = rows.first().toObject().keys();
    QString help = QString::fromStdString(Zqv({"help", "ports"}).out).simplified();
    const qsizetype open = help.indexOf("one object per port (");
    ASSERT_GE(open, 0) << help.toStdString();
    const qsizetype from = open + qsizetype(std::string_view("one object per port (").size());
    QStringList named = help.mid(from, help.indexOf(')', from) - from).split(", ");
    named.sort();
    QStringList written = keys;
    written.sort();
    EXPECT_EQ(named, written);
}

// A system out of open files is no "no flowmeter": zqv says why the port could not be opened
// and leaves with the status of a run the system could not serve, having written nothing.
TEST(Zqv, NoOpenFileLeftForThePortIsNoMissingFlowmeter)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' runtime opens files (a pipe for each check of an object's type) where
    // the program opens none: with none left, they fail first. WatchedLine's own test covers
    // the part that tells the failures apart.
    GTEST_SKIP() << "the sanitizers need open files of their own";
#endif
    sim::PtyFlowmeter flowmeter;
    // One file more than the child has open when zqv starts (standard input, output, error and
    // whatever the test runner left open): the loader takes it and gives it back for each
    // library, and none is left for the port.
    const ZqvRun run =
        RunZqv(ZQV_CLI, {"identify", "--port", Port(flowmeter)}, 120000, [](QProcess& process) {
            process.setChildProcessModifier([] {
                // The lowest file number that zqv will find free: not open here, or closed at
                // its exec.
                int lowestFree = 0;
                for (;; ++lowestFree) {
                    const int flags = ::fcntl(lowestFree, F_GETFD);
                    if (flags < 0 || (flags & FD_CLOEXEC)) break;
                }
                const rlimit fewFiles{rlim_t(lowestFree + 1), rlim_t(lowestFree + 1)};
                ::setrlimit(RLIMIT_NOFILE, &fewFiles);
            });
        });
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_EQ(run.err, Port(flowmeter).toStdString() + ": The flowmeter was not found.\n  " +
                           Port(flowmeter).toStdString() +
                           " could not be opened: Too many open files.\n");
    EXPECT_EQ(flowmeter.transcript(), "");
}

TEST(Zqv, IdentifyGivesTheIdentityAsTextOrJson)
{
    sim::PtyFlowmeter flowmeter(testing::ModelOptions(sim::Model::Series58));
    flowmeter.setIdentity({"58000042", "5826", "2026-01-15"});
    const ZqvRun text = Zqv({"identify", "--port", Port(flowmeter)});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              "Serial number: 58000042\nModel number: 5826\nCalibration date: 2026-01-15\n");
    const ZqvRun json = Zqv({"identify", "--json", "--port", Port(flowmeter)});
    EXPECT_NE(json.out.find("\"serial_number\": \"58000042\""), std::string::npos) << json.out;
    // The identity alone is asked, and its fields alone are told: no rate is set on the way.
    EXPECT_EQ(flowmeter.transcript(), "?\r?\rSN\rMN\rDATE\r?\r?\rSN\rMN\rDATE\r");
    const QJsonObject fields = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                                   .array()
                                   .at(0)
                                   .toObject()
                                   .value("fields")
                                   .toObject();
    EXPECT_EQ(fields.keys(), (QStringList{"calibration_date", "model_number", "serial_number"}))
        << json.out;
    EXPECT_EQ(json.status, 0);
}

// A flowmeter that sends each value line before its "OK" gives what one that sends "OK" first
// gives, in every form zqv tells it, and draws the same commands.
TEST(Zqv, AValueLineBeforeItsOkReadsAsTheNormalOrder)
{
    sim::Options valueFirst;
    valueFirst.faults.valueBeforeOk = true;
    sim::PtyFlowmeter normal;
    sim::PtyFlowmeter reordered(valueFirst);
    normal.setCurrent(Configured(sim::Model::Series597));
    reordered.setCurrent(Configured(sim::Model::Series597));
    // What may differ: the time of the read and the device's path.
    const std::regex readAt(R"re("(read_at|port)": "[^"]*")re");
    for (const QStringList& arguments : {QStringList{"identify"}, QStringList{"identify", "--json"},
                                         QStringList{"read"}, QStringList{"read", "--json"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ZqvRun expected = Zqv(arguments + QStringList{"--port", Port(normal)});
        const ZqvRun got = Zqv(arguments + QStringList{"--port", Port(reordered)});
        ASSERT_EQ(expected.status, 0) << expected.err;
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(std::regex_replace(got.out, readAt, ""),
                  std::regex_replace(expected.out, readAt, ""));
        EXPECT_EQ(reordered.transcript(), normal.transcript());
    }
    EXPECT_EQ(reordered.current(), Configured(sim::Model::Series597));
}

TEST(Zqv, PortsListsTheProfilesMappingAndWhetherEachOpens)
{
    sim::PtyFlowmeter flowmeter;
    const PortsInProfile ports({{3, flowmeter.devicePath()}, {4, "/nonexistent/tty"}}, false);

    const ZqvRun run = Zqv({"ports", "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"device\": \"" + flowmeter.devicePath() + "\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("can_open": false,
        "description": "",
        "device": "/nonexistent/tty",
        "port": "COM4",
        "present": false)"),
              std::string::npos)
        << run.out;
}

TEST(Zqv, EightFlowmetersAtOnceEachGetTheFileAndTheSummaryNamesThem)
{
    Folder folder;
    std::vector<std::unique_ptr<sim::PtyFlowmeter>> flowmeters;
    QStringList arguments{"apply", "--yes", "--verify"};
    for (int i = 0; i < 8; ++i) {
        flowmeters.push_back(std::make_unique<sim::PtyFlowmeter>());
        flowmeters.back()->setIdentity({"5970000" + std::to_string(i), "5975", "2026-01-15"});
        arguments << "--port" << Port(*flowmeters.back());
    }
    arguments << folder.Write(
        "f.json",
        R"({"format": "zqvsetup/1", "settings": {"sample_rate": 33, "scroll_mode": "Flow - Pressure", "scroll_rate": 2}})");

    const ZqvRun run = Zqv(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(flowmeters[i]->saved().sampleRate, 33) << i;
        EXPECT_EQ(flowmeters[i]->saved().scrollMode, "FPx") << i;
        EXPECT_NE(run.out.find("5970000" + std::to_string(i)), std::string::npos) << run.out;
    }
}

TEST(Zqv, ReadOnSeveralPortsWritesOneFileEachEvenForTheSameSerialNumber)
{
    Folder folder;
    sim::PtyFlowmeter first;
    sim::PtyFlowmeter second;  // the same identity
    const ZqvRun run =
        Zqv({"read", "--port", Port(first), "--port", Port(second), "-o", folder.File("")});
    EXPECT_EQ(run.status, 0) << run.err;
    const QStringList files = QDir(folder.File("")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(" ").toStdString();
    for (const QString& name : files)
        EXPECT_TRUE(std::holds_alternative<SettingsRecord>(ReadSettingsFile(folder.Read(name))));
}

TEST(Zqv, TheExitStatusOfSeveralPortsIsTheWorst)
{
    Folder folder;
    sim::PtyFlowmeter good;
    sim::PtyFlowmeter refusing;
    refusing.refuse("SSR");
    const QString file =
        folder.Write("f.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 33}})");
    const ZqvRun run =
        Zqv({"apply", "--yes", "--port", Port(good), "--port", Port(refusing), file});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.out.find("applied"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("refused fields"), std::string::npos) << run.out;
}

// A missing folder is made; flowmeters with one serial number get their port's name after it;
// "-" is standard input or output; a relative device path is a device.
TEST(Zqv, FilesFoldersAndStandardStreams)
{
    Folder folder;
    sim::PtyFlowmeter first;
    sim::PtyFlowmeter second;  // the same identity
    const QString output = folder.File("new/folder");
    const ZqvRun read = Zqv({"read", "--port", Port(first), "--port", Port(second), "-o", output});
    EXPECT_EQ(read.status, 0) << read.err;
    QStringList expected;
    for (const sim::PtyFlowmeter* flowmeter : {&first, &second}) {
        QString port = Port(*flowmeter);
        port.replace('/', '_');
        expected << port.mid(1);
    }
    const QStringList files = QDir(output).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(" ").toStdString();
    for (const QString& port : expected)
        EXPECT_EQ(files.filter("_" + port + ".json").size(), 1) << files.join(" ").toStdString();

    QProcess zqv;
    zqv.setWorkingDirectory(QFileInfo(Port(first)).path());
    zqv.start(ZQV_CLI, {"diff", "--port", "./" + QFileInfo(Port(first)).fileName(), "-"});
    zqv.write(R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9}})");
    zqv.closeWriteChannel();
    ASSERT_TRUE(zqv.waitForFinished(60000));
    EXPECT_EQ(zqv.exitCode(), 1) << zqv.readAllStandardError().toStdString();
    EXPECT_TRUE(zqv.readAllStandardOutput().startsWith("sample_rate: flowmeter"));

    const ZqvRun toOutput = Zqv({"read", "--port", Port(first), "-o", "-"});
    EXPECT_EQ(toOutput.status, 0);
    EXPECT_TRUE(std::holds_alternative<SettingsRecord>(ReadSettingsFile(toOutput.out)));
}

// --all reads the ports where a flowmeter answers; a port without one is listed and does not
// fail the run, and --exclude leaves a port out.
TEST(Zqv, AllSkipsPortsWithoutAFlowmeterAndExcludeLeavesOneOut)
{
    sim::PtyFlowmeter flowmeter;
    // A serial line with nothing attached: it opens, and nobody answers.
    int controller = -1;
    int line = -1;
    char path[64] = {};
    ASSERT_EQ(::openpty(&controller, &line, path, nullptr, nullptr), 0);
    const PortsInProfile ports({{3, flowmeter.devicePath()}, {4, path}}, false);

    const ZqvRun all = Zqv({"identify", "--all", "--json"});
    const ZqvRun excluded = Zqv({"identify", "--all", "--exclude", "COM4", "--json"});
    const ZqvRun onlyNone = Zqv({"identify", "--all", "--exclude", "COM3", "--json"});
    const ZqvRun table = Zqv({"ports", "--json"});
    QStringList present;
    for (const QJsonValue& row :
         QJsonDocument::fromJson(QByteArray::fromStdString(table.out)).array()) {
        if (row.toObject().value("present").toBool())
            present << row.toObject().value("port").toString();
    }
    // One flowmeter found is still --all: standard output cannot take a file per port.
    const std::string transcript = flowmeter.transcript();
    QStringList onlyCom3{"read", "--all", "-o", "-"};
    for (const QString& port : present) {
        if (port != "COM3") onlyCom3 << "--exclude" << port;
    }
    const ZqvRun toOutput = Zqv(onlyCom3);
    ::close(controller);
    ::close(line);
    EXPECT_EQ(all.status, 0) << all.err << all.out;
    // Only the ports with a device are tried; the others are not even listed.
    QStringList tried;
    for (const QJsonValue& result :
         QJsonDocument::fromJson(QByteArray::fromStdString(all.out)).array())
        tried << result.toObject().value("port").toString();
    EXPECT_EQ(tried, present) << all.out;
    EXPECT_TRUE(tried.contains("COM3") && tried.contains("COM4")) << all.out;
    EXPECT_NE(all.out.find("\"result\": \"no flowmeter\""), std::string::npos) << all.out;
    EXPECT_EQ(toOutput.status, 2);
    EXPECT_EQ(toOutput.err, "zqv: -o -: several ports write one file each: give -o FOLDER\n");
    EXPECT_EQ(toOutput.out, "");
    EXPECT_EQ(flowmeter.transcript(), transcript) << "nothing read for it";
    EXPECT_EQ(excluded.status, 0) << excluded.err;
    EXPECT_EQ(excluded.out.find("\"port\": \"COM4\""), std::string::npos) << excluded.out;
    EXPECT_EQ(onlyNone.status, 3) << onlyNone.out;
}

// --all leaves out only a port where nothing answered at the first probe: a flowmeter that
// was read and then lost counts with its status.
TEST(Zqv, AllCountsAFlowmeterLostAfterItsRead)
{
    Folder folder;
    const QString file =
        folder.Write("f.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 33}})");
    sim::PtyFlowmeter good;
    sim::PtyFlowmeter lost;
    ASSERT_EQ(Zqv({"read", "--port", Port(lost)}).status, 0);
    sim::Faults faults;
    faults.hangUpAfterCommands = CommandLines(lost.transcript()) + 2;  // the read, then RSR, 2 ms
    lost.setFaults(faults);
    const PortsInProfile ports({{3, good.devicePath()}, {4, lost.devicePath()}});

    const ZqvRun run = Zqv({"apply", "--yes", "--all", file});
    EXPECT_EQ(run.status, 3) << run.err << run.out;
    EXPECT_EQ(good.saved().sampleRate, 33);
    EXPECT_NE(run.err.find("COM4: the line to the flowmeter was lost"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("line lost"), std::string::npos) << run.out;

    // check only reads: a flowmeter lost in its read is no port to leave out either, and what
    // it did read is not called equal to its file.
    sim::PtyFlowmeter same;
    sim::PtyFlowmeter lostInRead;
    same.setIdentity({"59-000001", "5975", "2026-01-15"});
    lostInRead.setIdentity({"59-000002", "5975", "2026-01-15"});
    const QString approved = folder.File("approved");
    ASSERT_TRUE(QDir().mkpath(approved));
    ASSERT_EQ(Zqv({"read", "-o", approved, "-p", Port(same), "-p", Port(lostInRead)}).status, 0);
    // RSR, 2 ms, SN, MN and DATE answered; the line goes at the display update rate.
    faults.hangUpAfterCommands = 5;
    lostInRead.setFaults(faults);
    const PortsInProfile checked({{3, same.devicePath()}, {4, lostInRead.devicePath()}});
    const ZqvRun check = Zqv({"check", approved, "--all", "--json"});
    EXPECT_EQ(check.status, 3) << check.err << check.out;
    const QJsonArray results =
        QJsonDocument::fromJson(QByteArray::fromStdString(check.out)).array();
    ASSERT_EQ(results.size(), 2) << check.out;
    EXPECT_EQ(results[1].toObject()["port"].toString(), "COM4");
    EXPECT_EQ(results[1].toObject()["status"].toInt(), 3);
    EXPECT_FALSE(results[1].toObject()["equal"].toBool()) << check.out;
    // The fields it never read are no differences: their results name them.
    EXPECT_EQ(results[1].toObject()["differences"].toArray().size(), 0) << check.out;
    EXPECT_EQ(results[1].toObject()["fields"].toObject()["analog_span"].toObject()["result"],
              "not sent")
        << check.out;
}

// A confirmed save stays confirmed: Ctrl+C in the read back after it exits 5, with what was
// saved said, in apply --verify and in default alike.
TEST(Zqv, CtrlCInTheReadBackAfterAConfirmedSaveExitsFive)
{
    Folder folder;
    const QString file = folder.Write(
        "f.json", R"({"format": "zqvsetup/1", "settings": {"display_update_rate": 1200}})");
    for (const QStringList& command :
         {QStringList{"apply", "--yes", "--verify", file}, QStringList{"default", "--yes"}}) {
        SCOPED_TRACE(command.first().toStdString());
        sim::PtyFlowmeter flowmeter(testing::ModelOptions(sim::Model::Series59));
        const QStringList arguments = command + QStringList{"--port", Port(flowmeter)};
        // A first run shows the traffic; the second goes silent at the read back's serial
        // number and is interrupted there.
        ASSERT_EQ(Zqv(arguments).status, 0);
        const std::string whole = flowmeter.transcript();
        const std::size_t save = whole.find("SAVE\r");
        ASSERT_NE(save, std::string::npos);
        const std::size_t serial = whole.find("SN\r", save);
        ASSERT_NE(serial, std::string::npos);
        sim::Faults faults;
        faults.silentAfterCommands = CommandLines(whole.substr(0, serial));
        flowmeter.setFaults(faults);
        flowmeter.clearTranscript();

        const ZqvRun run =
            InterruptOnceReceived(flowmeter, arguments, whole.substr(save, serial + 3 - save));
        EXPECT_EQ(run.status, 5) << run.err;
        EXPECT_NE(run.err.find("the save was confirmed; the read back was cancelled, so the "
                               "settings were not verified"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("Cancelled."), std::string::npos) << run.err;
        EXPECT_NE(flowmeter.transcript().find("SAVE\r"), std::string::npos) << "the save went out";
    }
}

// A read that missed fields never replaces a file that is there: what it read goes beside it.
// A read with no settings writes no file; apply turns away a file with none.
TEST(Zqv, AReadThatMissedFieldsKeepsTheFileItWouldHaveReplaced)
{
    Folder folder;
    const std::string backup = R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9}})";
    const QString file = folder.Write("backup.json", backup);
    sim::PtyFlowmeter flowmeter;
    sim::Faults faults;
    faults.silentAfterCommands = 5;  // RSR, 2 ms, the identity; silent at the update rate
    flowmeter.setFaults(faults);

    const ZqvRun partial = Zqv({"read", "--port", Port(flowmeter), "-o", file});
    EXPECT_EQ(partial.status, 3);
    EXPECT_EQ(folder.Read("backup.json"), backup);
    EXPECT_NE(partial.err.find(file.toStdString() + ": not replaced, as the read missed fields; " +
                               "what it read is in " + file.toStdString() + ".partial\n"),
              std::string::npos)
        << partial.err;
    const auto kept = ReadSettingsFile(folder.Read("backup.json.partial"));
    ASSERT_TRUE(std::holds_alternative<SettingsRecord>(kept));
    EXPECT_TRUE(std::get<SettingsRecord>(kept).settings.contains("sample_rate"));

    // A flowmeter that answers only the probe gives no settings at all: no file, anywhere.
    sim::PtyFlowmeter silent;
    faults.silentAfterCommands = 0;
    silent.setFaults(faults);
    const QString fresh = folder.File("fresh.json");
    const ZqvRun nothing = Zqv({"read", "--port", Port(silent), "-o", fresh});
    EXPECT_EQ(nothing.status, 3);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_FALSE(QFile::exists(fresh + ".partial"));

    const QString empty =
        folder.Write("empty.json", R"({"format": "zqvsetup/1", "flowmeter": {}, "settings": {}})");
    sim::PtyFlowmeter untouched;
    const ZqvRun apply = Zqv({"apply", "--yes", "--port", Port(untouched), empty});
    EXPECT_EQ(apply.status, 2);
    EXPECT_EQ(apply.err,
              "zqv: " + empty.toStdString() + ": nothing to send: the file holds no settings\n");
    // diff would find such a file "equal" to any flowmeter: refused as apply refuses it.
    const ZqvRun diff = Zqv({"diff", "--port", Port(untouched), empty});
    EXPECT_EQ(diff.status, 2);
    EXPECT_EQ(diff.err,
              "zqv: " + empty.toStdString() + ": nothing to compare: the file holds no settings\n");
    EXPECT_EQ(untouched.transcript(), "");
}

// identify --all asks as the window's Find does: the probe, then the serial and model number
// where a flowmeter answers, nothing else on any wire, and a device that another program holds
// is never opened.
TEST(Zqv, IdentifyAllAsksOnlyWhatFindAsksAndLeavesAHeldDeviceAlone)
{
    if (!testing::Minicom::Installed()) GTEST_SKIP() << "minicom and script come with ./test";
    sim::PtyFlowmeter flowmeter;
    flowmeter.setIdentity({"59-315620", "5975", "27/06/2025"});
    sim::PtyFlowmeter held;
    testing::Minicom minicom(held.devicePath());
    ASSERT_NE(minicom.pid(), 0) << "minicom did not open the device";
    const PortsInProfile ports({{2, flowmeter.devicePath()}, {5, held.devicePath()}});

    const ZqvRun run = Zqv({"identify", "--all", "--json"});

    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(flowmeter.transcript(), "?\r?\rSN\rMN\r");
    // minicom may send a byte of its own; every command of ours ends with a carriage return.
    EXPECT_EQ(held.transcript().find('\r'), std::string::npos) << "the held device was not opened";
    EXPECT_NE(run.out.find("\"serial_number\": \"59-315620\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"model_number\": \"5975\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("in use by another program (minicom, process " +
                           std::to_string(minicom.pid()) + ")"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("\"port\": \"COM1\""), std::string::npos)
        << "a port whose device is missing is not listed";
}

// A line that floods "OK" lines passes the probe but gives no serial or model number: the port
// is not identified, and the search does not wait out the queries' deadlines.
TEST(Zqv, AllIdentifiesNoPortWithoutItsNumbers)
{
    testing::PtyPair pty;
    testing::Flood flood(pty, "OK\r\n");
    const PortsInProfile ports({{2, pty.devicePath()}});
    const auto started = std::chrono::steady_clock::now();
    const ZqvRun run = Zqv({"identify", "--all", "--json"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(run.status, 3) << run.err << run.out;
    EXPECT_NE(run.out.find("\"result\": \"no answer\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no answer: serial_number\\nno answer: model_number\\n"),
              std::string::npos)
        << run.out;
}

// zqv with a terminal on standard input, as a user who answers its question runs it; a run
// that outlives the test is ended with it.
struct ZqvOnATerminal {
    explicit ZqvOnATerminal(const QStringList& arguments)
    {
        char path[64] = {};
        EXPECT_EQ(::openpty(&controller, &terminal, path, nullptr, nullptr), 0);
        process.setStandardInputFile(path);
        process.start(ZQV_CLI, arguments);
    }
    ~ZqvOnATerminal()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        ::close(controller);
        ::close(terminal);
    }
    bool Type(const char* text) const
    {
        return ::write(controller, text, std::strlen(text)) == ssize_t(std::strlen(text));
    }

    int controller = -1;
    int terminal = -1;
    QProcess process;
};

// The question on a terminal, after the read: y sends, n and the end of input send nothing
// and exit 6.
TEST(Zqv, TheQuestionOnATerminalSendsOnlyOnYes)
{
    Folder folder;
    const QString file =
        folder.Write("rate.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9}})");
    struct Case {
        const char* typed;
        int status;
        bool sent;
    };
    for (const Case& c : {Case{"y\n", 0, true}, Case{"n\n", 6, false}, Case{"\x04", 6, false}}) {
        SCOPED_TRACE(c.typed);
        sim::PtyFlowmeter flowmeter;
        flowmeter.setIdentity({"59000007", "5975", "2026-01-15"});
        ZqvOnATerminal run({"apply", "--port", Port(flowmeter), file});
        QProcess& zqv = run.process;
        ASSERT_TRUE(zqv.waitForStarted());
        ASSERT_TRUE(run.Type(c.typed));
        ASSERT_TRUE(zqv.waitForFinished(60000));
        const std::string err = zqv.readAllStandardError().toStdString();
        EXPECT_EQ(zqv.exitCode(), c.status) << err;
        // The flowmeter and its changes come first, as a list, then the question.
        EXPECT_NE(err.find(Port(flowmeter).toStdString() + ": flowmeter 59000007, model 5975\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("  sample_rate: 250 -> 9\nSend the settings of " + file.toStdString() +
                           "? [y/N] "),
                  std::string::npos)
            << err;
        EXPECT_EQ(flowmeter.transcript().find("SAVE") != std::string::npos, c.sent);
    }
}

// The question may wait while another flowmeter is put on the port: after it, apply asks the
// port who is there (serial and model number) and sends nothing to another flowmeter.
TEST(Zqv, AFlowmeterSwappedWhileTheQuestionWaitsGetsNothing)
{
    Folder folder;
    const QString file =
        folder.Write("rate.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9}})");
    sim::PtyFlowmeter first;
    sim::PtyFlowmeter second;
    first.setIdentity({"59-AAAA", "5975", "2026-01-15"});
    second.setIdentity({"59-BBBB", "5975", "2026-01-15"});
    const sim::Settings secondSaved = second.saved();
    const QString link = folder.File("meter");
    ASSERT_TRUE(QFile::link(Port(first), link));

    ZqvOnATerminal run({"apply", "--port", link, file});
    QProcess& zqv = run.process;
    ASSERT_TRUE(zqv.waitForStarted());
    std::string err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (err.find("[y/N] ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        zqv.waitForReadyRead(200);
        err += zqv.readAllStandardError().toStdString();
    }
    EXPECT_NE(err.find("[y/N] "), std::string::npos) << err;
    first.clearTranscript();
    // The other flowmeter takes the first one's place behind the link.
    ASSERT_TRUE(QFile::link(Port(second), link + ".new"));
    ASSERT_EQ(::rename((link + ".new").toLocal8Bit().constData(), link.toLocal8Bit().constData()),
              0);
    ASSERT_TRUE(run.Type("y\n"));
    ASSERT_TRUE(zqv.waitForFinished(60000));
    err += zqv.readAllStandardError().toStdString();
    EXPECT_EQ(zqv.exitCode(), 2) << err;
    EXPECT_TRUE(err.ends_with(link.toStdString() +
                              ": the flowmeter on the port is now SN 59-BBBB, not the one read; "
                              "nothing was sent\n"))
        << err;
    EXPECT_EQ(second.transcript(), "SN\rMN\r");
    EXPECT_EQ(second.saved(), secondSaved);
    EXPECT_EQ(first.transcript(), "");
}

}  // namespace
}  // namespace zqv
