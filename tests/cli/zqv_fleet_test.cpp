// A plant's worth of flowmeters: any number of ports in one run, a port list, and check, which
// compares every flowmeter with its approved file and never changes one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sim/PtyFlowmeter.h"
#include "tests/support/NodeExporter.h"
#include "tests/support/Promtool.h"
#include "tests/support/Ser2net.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

using testing::RunZqv;
using testing::ZqvRun;

// Plain runs go through here. The runs that need standard input from a file, a terminal or another
// user build their own QProcess further down, since this wrapper takes nothing but the arguments.
ZqvRun Zqv(const QStringList& arguments)
{
    return RunZqv(ZQV_CLI, arguments, 300000);
}

// Serial(0) is FM7000 and Serial(13) is FM7013. The tests also use the result as the base name of
// the file that read -o writes, so a serial with characters that a file name cannot hold would
// break those lookups.
std::string Serial(std::size_t i)
{
    return "FM" + std::to_string(7000 + i);
}

// Flowmeters with serial numbers of their own, all set up alike.
struct Plant {
    // The meters share one model, one calibration date and the simulator's starting settings,
    // which lets a test take meter 0 as the pattern for the others. A count of 0 leaves the plant
    // empty for a test that brings its own identities.
    explicit Plant(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            meters.push_back(std::make_unique<sim::PtyFlowmeter>());
            meters.back()->setIdentity({Serial(i), "5970", "2026-03-01"});
        }
    }
    // The index is not checked: i must be below meters.size().
    QString Port(std::size_t i) const { return QString::fromStdString(meters[i]->devicePath()); }
    // The ports come out in meter order, and the tests that compare lists of metrics samples rely
    // on that order.
    QStringList PortArguments() const
    {
        QStringList arguments;
        for (std::size_t i = 0; i < meters.size(); ++i) arguments << "--port" << Port(i);
        return arguments;
    }
    // Holding pointers keeps each simulator at one address while the vector grows. The simulators
    // live as long as the Plant, so it must outlast every run of zqv that names one of its ports.
    std::vector<std::unique_ptr<sim::PtyFlowmeter>> meters;
};

// A temporary folder that is removed with the object. Tests keep approved files and port lists in
// separate ones, so that a list is never taken for a settings file and the counts of *.json files
// hold.
class Folder {
public:
    QString Path(const QString& name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    // A failed open is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the test then goes on. The file is flushed and closed on return, so zqv can
    // be started on the path at once.
    QString Write(const QString& name, const std::string& text) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return Path(name);
    }

private:
    QTemporaryDir m_dir;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa". The strings counted here, such as ": same\n", cannot overlap
    // themselves.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The exact bytes a Read sends a flowmeter set up as `settings`: the transcript of the
// program's own read of one such flowmeter.
std::string ReadTranscript(const sim::Settings& settings)
{
    // The reference meter keeps its default identity and takes over just the settings. These
    // matter because a read ends by putting the old sample rate back, so the bytes sent depend on
    // the rate the meter was set to.
    sim::PtyFlowmeter reference;
    reference.setCurrent(settings);
    const ZqvRun read = Zqv({"read", "--port", QString::fromStdString(reference.devicePath())});
    EXPECT_EQ(read.status, 0) << read.err;
    return reference.transcript();
}

// All meters are read into approved files, one is then changed, and check must name that one, with
// its setting, among the 20. The transcripts prove that checking wrote nothing beyond what a read
// writes.
TEST(ZqvFleet, CheckNamesTheOneMeterChangedBehindItsBackAndOnlyReads)
{
    Plant plant(20);
    Folder approved;
    const ZqvRun read =
        Zqv(QStringList{"read", "-q", "-o", approved.Path()} + plant.PortArguments());
    // An ASSERT, since without the full set of approved files each later count would fail for the
    // wrong reason.
    ASSERT_EQ(read.status, 0) << read.err;
    ASSERT_EQ(QDir(approved.Path()).entryList({"*.json"}, QDir::Files).size(), 20);

    // A technician changes one setting at the instrument.
    constexpr std::size_t kChanged = 13;
    sim::Settings changed = plant.meters[kChanged]->current();
    const int approvedSpan = changed.analogSpan;
    // The new span has to differ from whatever the simulator starts with: a start of 55 gives 56,
    // and any other start gives 55.
    changed.analogSpan = approvedSpan == 55 ? 56 : 55;
    // This touches the current settings and not the saved ones, which is what lets the end of the
    // test compare the saved settings of this meter with those of an unchanged one.
    plant.meters[kChanged]->setCurrent(changed);
    // Taken from meter 0 but compared with all 20, the changed one too: the analog span is queried
    // and never written by a read, so its value leaves no mark in the bytes sent.
    const std::string expectedTranscript = ReadTranscript(plant.meters[0]->current());
    std::string list = "# the plant's flowmeters\n\n";
    for (std::size_t i = 0; i < plant.meters.size(); ++i) {
        // Drops the bytes of the read that made the approved files, so that the transcript holds
        // what check sends and nothing else.
        plant.meters[i]->clearTranscript();
        list += plant.meters[i]->devicePath() +
                (i % 5 == 0 ? "   # line " + std::to_string(i) : "") + "\n";
    }
    Folder work;
    const QString listFile = work.Write("plant.list", list);

    const ZqvRun check = Zqv({"check", approved.Path(), "--ports-from", listFile});
    EXPECT_EQ(check.status, 1) << check.err << check.out;
    const std::string changedPort = plant.Port(kChanged).toStdString();
    // The approved value stands left of the arrow and the meter's present value right of it. The
    // newline at the end makes sure that the number is matched whole.
    EXPECT_NE(
        check.out.find(changedPort + ": differs\n  analog_span " + std::to_string(approvedSpan) +
                       " -> " + std::to_string(changed.analogSpan) + "\n"),
        std::string::npos)
        << check.out;
    // One differing port and 19 equal ones account for all 20, and a single arrow in the whole
    // output means that no second setting was reported for the changed meter.
    EXPECT_EQ(Count(check.out, ": differs"), 1u) << check.out;
    EXPECT_EQ(Count(check.out, ": same\n"), 19u) << check.out;
    EXPECT_EQ(Count(check.out, " -> "), 1u) << check.out;

    // Nothing but a Read's own exchanges on any wire: the temporary rate and its put-back.
    for (std::size_t i = 0; i < plant.meters.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plant.meters[i]->transcript(), expectedTranscript);
        EXPECT_EQ(plant.meters[i]->transcript().find("SAVE"), std::string::npos);
    }
    // Meter 0 was never changed, so equal saved settings mean that the change was not stored by
    // the check. The next line shows the reverse: check did not put the approved value back
    // either.
    EXPECT_EQ(plant.meters[kChanged]->saved(), plant.meters[0]->saved());
    EXPECT_EQ(plant.meters[kChanged]->current(), changed);
}

// A meter that has no approved file counts against the check with status 1, the same as a
// difference, until --exclude takes its port out of the list.
TEST(ZqvFleet, AMeterWithoutAFileFailsTheCheckUnlessLeftOut)
{
    Plant plant(3);
    Folder approved;
    ASSERT_EQ(Zqv(QStringList{"read", "-o", approved.Path()} + plant.PortArguments()).status, 0);
    // Meter 1 loses its file, FM7001.json, while its neighbours on both sides keep theirs. That
    // shows that the results stay in step with the list and that the gap does not stop the ports
    // after it.
    ASSERT_TRUE(QFile::remove(approved.Path(QString::fromStdString(Serial(1)) + ".json")));
    Folder work;
    const QString listFile =
        work.Write("list", plant.meters[0]->devicePath() + "\n" + plant.meters[1]->devicePath() +
                               "\n" + plant.meters[2]->devicePath() + "\n");

    const ZqvRun check = Zqv({"check", approved.Path(), "--ports-from", listFile, "--json"});
    EXPECT_EQ(check.status, 1) << check.err;
    const QJsonArray results =
        QJsonDocument::fromJson(QByteArray::fromStdString(check.out)).array();
    // An ASSERT, because the lines below index the array.
    ASSERT_EQ(results.size(), 3) << check.out;
    const QJsonObject missing = results[1].toObject();
    EXPECT_EQ(missing["port"].toString(), plant.Port(1));
    EXPECT_EQ(missing["status"].toInt(), 1);
    EXPECT_EQ(missing["result"].toString(), "no file");
    // The missing file is a finding of the check and not an error of the port: the result and
    // status carry it while the error text stays empty. The serial number is still given, so the
    // user knows which file to make.
    EXPECT_EQ(missing["errors"].toString().toStdString(), "");
    EXPECT_EQ(missing["serial_number"].toString().toStdString(), Serial(1));
    EXPECT_TRUE(missing["file"].isNull());
    const QJsonObject same = results[2].toObject();
    EXPECT_EQ(same["result"].toString(), "same");
    EXPECT_EQ(same["status"].toInt(), 0);
    EXPECT_EQ(same["file"].toString(), approved.Path(QString::fromStdString(Serial(2)) + ".json"));
    EXPECT_EQ(same["differences"].toArray().size(), 0);

    // The same list on standard input.
    QProcess text;
    // The redirection has to be set before start. This run also leaves out --json, so it covers
    // the wording of the text output for the same missing file.
    text.setStandardInputFile(listFile);
    text.start(ZQV_CLI, {"check", approved.Path(), "--ports-from", "-"});
    ASSERT_TRUE(text.waitForFinished(120000));
    EXPECT_EQ(text.exitCode(), 1);
    const std::string out = text.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find(plant.Port(1).toStdString() + ": no file for serial " + Serial(1) + "\n"),
              std::string::npos)
        << out;

    // With port 1 excluded the two remaining meters match, and the status drops from 1 to 0.
    const ZqvRun leftOut =
        Zqv({"check", approved.Path(), "--ports-from", listFile, "--exclude", plant.Port(1), "-q"});
    EXPECT_EQ(leftOut.status, 0) << leftOut.err << leftOut.out;
    // A port's line begins with its name and a colon: /dev/pts/2 is not /dev/pts/27.
    EXPECT_EQ(leftOut.out.find(plant.Port(1).toStdString() + ":"), std::string::npos)
        << leftOut.out;
}

// Usage errors come before any port is opened: no byte on any wire.
TEST(ZqvFleet, AFolderOrListThatCannotBeTrustedStopsTheCheckBeforeAnyPortOpens)
{
    Plant plant(2);
    Folder approved;
    ASSERT_EQ(Zqv(QStringList{"read", "-o", approved.Path()} + plant.PortArguments()).status, 0);
    Folder work;
    // The last line has no newline at its end, and it must still count as a port: the folder test
    // at the end needs this list to be good so that the folder is the one thing wrong.
    const QString goodList =
        work.Write("good", plant.meters[0]->devicePath() + "\n" + plant.meters[1]->devicePath());
    const QString badList =
        work.Write("bad", "# two meters\n" + plant.meters[0]->devicePath() + "\nCOM9\n" +
                              plant.meters[1]->devicePath() + "\n");
    // The read above left bytes in the transcripts. They are cleared here so that the empty
    // transcripts expected at the end speak for all the refused checks together.
    for (auto& meter : plant.meters) meter->clearTranscript();

    const ZqvRun badLine = Zqv({"check", approved.Path(), "--ports-from", badList});
    EXPECT_EQ(badLine.status, 2);
    EXPECT_TRUE(badLine.err.starts_with("zqv: " + badList.toStdString() + ":3: \"COM9\" is not"))
        << badLine.err;
    // Every bad line, one a line, each with "zqv: " before it.
    const QString twoBad =
        work.Write("two bad", "COM9\n" + plant.meters[0]->devicePath() + "\nno port\n");
    const std::string bad = Zqv({"check", approved.Path(), "--ports-from", twoBad}).err;
    EXPECT_TRUE(bad.starts_with("zqv: " + twoBad.toStdString() + ":1: \"COM9\" is not")) << bad;
    EXPECT_NE(bad.find("\nzqv: " + twoBad.toStdString() + ":3: \"no port\" is not"),
              std::string::npos)
        << bad;
    // A device listed twice is named by the list's two lines, however it is spelled there.
    const std::string link = work.Path("meter link").toStdString();
    // The symbolic link gives meter 1 a second path, so comparing the list's lines as text would
    // miss the duplicate. Its name has a space in it, which must not split the line.
    ASSERT_TRUE(QFile::link(plant.Port(1), QString::fromStdString(link)));
    const QString listedTwice =
        work.Write("twice", plant.meters[1]->devicePath() + "\n# spare\n" + link + "\n");
    const ZqvRun duplicate = Zqv({"check", approved.Path(), "--ports-from", listedTwice});
    EXPECT_EQ(duplicate.status, 2);
    EXPECT_EQ(duplicate.err,
              "zqv: " + listedTwice.toStdString() + ":1 (" + plant.meters[1]->devicePath() +
                  ") and " + listedTwice.toStdString() + ":3 (" + link + ") are the same device\n");

    const QString first = approved.Path(QString::fromStdString(Serial(0)) + ".json");
    // The copy has another file name but the same content, so the clash can be seen just by the
    // serial number inside the files.
    const QString copy = approved.Path("copy of the first.json");
    ASSERT_TRUE(QFile::copy(first, copy));
    const ZqvRun twice = Zqv({"check", approved.Path(), "--ports-from", goodList});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("two files for serial " + Serial(0) + ": " + first.toStdString() +
                             " and " + copy.toStdString()),
              std::string::npos)
        << twice.err;

    for (auto& meter : plant.meters) EXPECT_EQ(meter->transcript(), "");
}

// What read -o FOLDER writes, check FOLDER reads: serial numbers that make one file name, and
// meters that give one serial number (the same model, or another), each get a file of their
// own, and check compares each meter with its own file, not another's.
TEST(ZqvFleet, CheckTakesTheFolderReadWroteAndFindsEachMetersOwnFile)
{
    // The first two agree in serial and model, the third shares the serial under another model,
    // and the last two have different serials that would end up as one file name. Five meters must
    // give five files even so.
    const std::vector<std::pair<std::string, std::string>> identities{{"59-777", "5970"},
                                                                      {"59-777", "5970"},
                                                                      {"59-777", "5975"},
                                                                      {"59 42", "5970"},
                                                                      {"59_42", "5970"}};
    Plant plant(0);
    for (std::size_t i = 0; i < identities.size(); ++i) {
        plant.meters.push_back(std::make_unique<sim::PtyFlowmeter>());
        plant.meters.back()->setIdentity({identities[i].first, identities[i].second, "2026-03-01"});
        sim::Settings settings = plant.meters.back()->current();
        // The spans run from 100 to 104, one value for each meter, so a comparison with the wrong
        // file shows up as a difference.
        settings.analogSpan = 100 + int(i);  // another meter's file would differ
        plant.meters.back()->setCurrent(settings);
    }
    Folder approved;
    const ZqvRun read = Zqv(QStringList{"read", "-o", approved.Path()} + plant.PortArguments());
    ASSERT_EQ(read.status, 0) << read.err;
    // A file written over another would make this fewer than five.
    EXPECT_EQ(QDir(approved.Path()).entryList({"*.json"}, QDir::Files).size(), 5);

    const ZqvRun same = Zqv(QStringList{"check", approved.Path()} + plant.PortArguments());
    EXPECT_EQ(same.status, 0) << same.err << same.out;
    EXPECT_EQ(Count(same.out, ": same\n"), 5u) << same.out;

    sim::Settings changed = plant.meters[1]->current();
    // 42 is none of the spans from 100 to 104. The report below must read 101 -> 42, because 101
    // is in meter 1's own file; had check picked the file of meter 0, which has the same serial
    // and model, it would read 100 -> 42.
    changed.analogSpan = 42;
    plant.meters[1]->setCurrent(changed);
    const ZqvRun differs = Zqv(QStringList{"check", approved.Path()} + plant.PortArguments());
    EXPECT_EQ(differs.status, 1) << differs.err;
    EXPECT_NE(
        differs.out.find(plant.Port(1).toStdString() + ": differs\n  analog_span 101 -> 42\n"),
        std::string::npos)
        << differs.out;
    EXPECT_EQ(Count(differs.out, ": same\n"), 4u) << differs.out;
}

// What zqv writes on standard error when that is a terminal.
std::string OnATerminal(const QStringList& arguments)
{
    // openpty makes a pair: zqv gets the terminal side by its path as standard error, and this
    // function reads what was shown from the controller side.
    int controller = -1, terminal = -1;
    char path[64];
    EXPECT_EQ(::openpty(&controller, &terminal, path, nullptr, nullptr), 0);
    QProcess zqv;
    zqv.setStandardInputFile(QProcess::nullDevice());
    zqv.setStandardErrorFile(path);
    zqv.start(ZQV_CLI, arguments);
    // Nothing is read until zqv has ended, so what it shows must fit in the terminal's buffer. A
    // command with much output would block on its write until this wait runs out.
    EXPECT_TRUE(zqv.waitForFinished(120000));
    EXPECT_EQ(zqv.exitCode(), 0);
    ::fcntl(controller, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[4096];
    // Once the buffer is drained the read returns -1, because the controller was made non-blocking
    // and the terminal side is still open here. Without that flag the last read would wait for
    // ever.
    for (ssize_t got; (got = ::read(controller, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, got);
    ::close(controller);
    ::close(terminal);
    return shown;
}

TEST(ZqvFleet, PastEightPortsOneLineCountsThePortsDoneOnATerminalOnly)
{
    // Nine is the smallest number past eight, the point where the single counting line takes over.
    Plant plant(9);
    const QStringList identify = QStringList{"identify"} + plant.PortArguments();

    const std::string counted = OnATerminal(identify);
    EXPECT_NE(counted.find("\ridentify 9 of 9 ..."), std::string::npos) << counted;
    // The carriage return goes back to the start of the line and the escape sequence erases from
    // there to its end, so no remnant of the counter is left before the shell's prompt.
    EXPECT_TRUE(counted.ends_with("\r\x1b[K")) << "the line is wiped at the end: " << counted;
    // The progress of single ports must not be mixed into the shared line.
    EXPECT_EQ(counted.find("step 1 of 1"), std::string::npos) << counted;

    EXPECT_EQ(OnATerminal(identify + QStringList{"-q"}), "");
    EXPECT_EQ(Zqv(identify).err, "") << "not when standard error is no terminal";
}

// The threads (tasks) the user nobody has now, anywhere on this machine.
int TasksOfNobody()
{
    // The system's process limit counts threads, not just processes, and counts them per user.
    // Hence the walk through the task folder of each process that belongs to nobody.
    int tasks = 0;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        struct stat owner {};
        // A process may end between the listing and this call; stat then fails and the process is
        // skipped.
        if (::stat(process.path().c_str(), &owner) != 0 || owner.st_uid != 65534) continue;
        std::error_code error;
        // The overloads that take an error code keep a process that ends during the walk from
        // throwing: its task folder stops being readable, the loop ends, and the walk goes on with
        // the next process.
        for (auto task = std::filesystem::directory_iterator(process.path() / "task", error);
             !error && task != std::filesystem::directory_iterator(); task.increment(error))
            ++tasks;
    }
    return tasks;
}

// Under a process limit the system will not start 300 jobs: zqv says how many it could not
// start and how many ran, the jobs that started do every port, and the run ends with its
// own status instead of an abort.
TEST(ZqvFleet, JobsPastTheProcessLimitAreToldAndTheirPortsStillDone)
{
    // Root is needed to change to another user, and the other user is needed because Linux does
    // not hold root to the process limit.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run zqv as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
    sim::PtyFlowmeter meter;
    meter.setIdentity({Serial(0), "5970", "2026-03-01"});
    // The simulator's device and the temporary folder belong to root here. zqv runs as nobody, so
    // both are opened up for it, or it could not open its one real port or read its list.
    ASSERT_EQ(::chmod(meter.devicePath().c_str(), 0666), 0);
    Folder home;
    ASSERT_EQ(::chmod(home.Path().toLocal8Bit().constData(), 0777), 0);
    std::string list = meter.devicePath() + "\n";
    // The list has 300 lines: one real meter first, then 299 devices that do not exist. These fail
    // fast, so the run needs many jobs but little time.
    for (int i = 1; i < 300; ++i) list += "/nonexistent/ttyFleet" + std::to_string(i) + "\n";
    const QString listFile = home.Write("ports", list);

    QProcess zqv;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The inherited folders belong to the user who runs the tests; these variables point zqv to
    // one that nobody can write to.
    for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        environment.insert(folder, home.Path());
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");  // its look at the end is a thread
    zqv.setProcessEnvironment(environment);
    zqv.setStandardInputFile(QProcess::nullDevice());
    // What nobody runs already, and room for a few of zqv's 300 threads.
    const QString limit = QString::number(TasksOfNobody() + 12);
    // The order matters: the user is changed first, then bash sets the limit for itself, and exec
    // turns bash into zqv, which inherits the limit without a shell taking up one of its places.
    // ZQV_CLI arrives as $0 and the arguments after it as $@.
    zqv.start("/usr/bin/setpriv",
              {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/bash", "-c",
               "ulimit -u " + limit + " && exec \"$0\" \"$@\"", ZQV_CLI, "identify", "--ports-from",
               listFile, "--jobs", "300", "--json"});
    ASSERT_TRUE(zqv.waitForFinished(120000));
    const std::string err = zqv.readAllStandardError().toStdString();
    // An abort, as from an uncaught failure to start a thread, would show here as a crash exit.
    EXPECT_EQ(zqv.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(zqv.exitCode(), 9) << err;
    const QJsonArray results = QJsonDocument::fromJson(zqv.readAllStandardOutput()).array();
    // There is one result for each port and not for each job, so the ports meant for the jobs that
    // never started must appear as well.
    ASSERT_EQ(results.size(), 300) << err;
    EXPECT_EQ(results[0].toObject().value("result").toString(), "identified");
    for (int i = 1; i < 300; ++i)
        EXPECT_EQ(results[i].toObject().value("result").toString(), "no flowmeter") << i;
    const std::regex told(
        "zqv: cannot start ([0-9]+) jobs: Resource temporarily unavailable; "
        "ran ([0-9]+)\n");
    // The matches point into err, so err must stay alive and unchanged while they are read.
    std::smatch numbers;
    ASSERT_TRUE(std::regex_search(err, numbers, told)) << err;
    // How many jobs start varies from run to run, so the test fixes the sum alone: 290 not started
    // would have to go with 10 that ran.
    EXPECT_EQ(std::stoi(numbers[1]) + std::stoi(numbers[2]), 300);
    EXPECT_TRUE(meter.transcript().starts_with("?\r?\r")) << "its port was done";
}

TEST(ZqvFleet, PortOptionsThatCannotGoTogetherAreUsageErrors)
{
    struct Case {
        QStringList arguments;
        std::string error;
    };
    // The ports, folders and files named here need not exist, since the options are judged before
    // any of them is opened. The last two rows pair up: check takes --metrics but wants a file
    // name, while diff does not take the option at all.
    const Case cases[] = {
        {{"read", "--port", "COM1", "--ports-from", "list"},
         "read: give one of --port, --all and --ports-from"},
        {{"check", "folder"}, "check needs --port, --all or --ports-from"},
        {{"check", "--all"}, "check: the folder of approved settings files is missing"},
        {{"identify", "--port", "COM1", "--exclude", "COM2"},
         "identify: --exclude goes with --all or --ports-from"},
        {{"identify", "--all", "--jobs", "0"},
         "identify: --jobs takes a number of ports, 1 or more"},
        {{"apply", "--yes", "--ports-from", "-", "-"},
         "apply: the port list and the settings file cannot both be standard input"},
        {{"check", "folder", "--port", "COM1", "--output", "x"}, "check takes no option --output"},
        {{"check", "folder", "--port", "COM1", "--metrics", "-"},
         "check: --metrics takes the name of a file"},
        {{"diff", "file", "--port", "COM1", "--metrics", "zqv.prom"},
         "diff takes no option --metrics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ZqvRun run = Zqv(c.arguments);
        EXPECT_EQ(run.status, 2);
        // The newline is part of the match, so the first line must be the message and nothing
        // more; further lines may follow it.
        EXPECT_TRUE(run.err.starts_with("zqv: " + c.error + "\n")) << run.err;
    }
}

// The lines of one metric in a metrics text: its samples, whatever their labels.
std::vector<std::string> Samples(const std::string& text, const std::string& name)
{
    std::vector<std::string> samples;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // Without a final newline, end is npos and the length is huge; substr cuts it to what is
        // left, and the step below then moves to the end of the text to stop the loop.
        const std::string line = text.substr(at, end - at);
        // The brace or space after the name keeps out longer names that begin alike, and the HELP
        // and TYPE lines are passed over because they begin with a number sign.
        if (line.starts_with(name + "{") || line.starts_with(name + " ")) samples.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return samples;
}

// The value of a metric without labels, as written; empty when it is not there.
std::string Value(const std::string& text, const std::string& name)
{
    // "zqv_check_success 1" gives "1": the 17 characters of the name and the space are cut off.
    // Several samples, or one with labels, give an empty string, and std::stod throws on that, so
    // callers that convert the value need the metric to be present.
    const std::vector<std::string> samples = Samples(text, name);
    return samples.size() == 1 && !samples[0].starts_with(name + "{")
               ? samples[0].substr(name.size() + 1)
               : std::string();
}

// A file that cannot be opened reads as empty, so a missing metrics file shows up as missing
// metrics in the checks that follow.
std::string Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Seconds since the Unix epoch with their fraction, the same scale as the metrics' timestamps, so
// the two can be compared directly.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The real thing: Debian's node exporter serves what check wrote, and its own scrape finds the
// one meter that was changed. Checks that rewrite the file while the exporter is scraped
// again and again never show it half written.
TEST(ZqvFleet, TheNodeExporterServesTheCheckAndFindsTheOneChangedMeter)
{
    if (!testing::NodeExporter::Installed())
        GTEST_SKIP() << "prometheus-node-exporter is not installed";
    Plant plant(20);
    // A serial number that is no UTF-8 (Latin-1, as the flowmeter's texts are), with a quote: the
    // exporter takes only UTF-8, and escapes the quote again.
    constexpr std::size_t kOdd = 3;
    // The escaped quote also ends the hex escape, which would otherwise take in any hex digits
    // after it. Byte E9 is é in Latin-1; the scrape must show it as the UTF-8 pair C3 A9, followed
    // by a backslash and the quote.
    plant.meters[kOdd]->setIdentity({"FM\xe9\"7003", "5970", "2026-03-01"});
    Folder approved;
    ASSERT_EQ(Zqv(QStringList{"read", "-q", "-o", approved.Path()} + plant.PortArguments()).status,
              0);
    constexpr std::size_t kChanged = 7;
    sim::Settings changed = plant.meters[kChanged]->current();
    changed.analogSpan = changed.analogSpan == 55 ? 56 : 55;
    plant.meters[kChanged]->setCurrent(changed);

    Folder textfiles;
    // The exporter is started on the folder before zqv.prom exists there, so it has to pick up the
    // file that the check adds later.
    testing::NodeExporter exporter(textfiles.Path().toStdString());
    ASSERT_EQ(exporter.problem(), "");
    const QString metrics = textfiles.Path("zqv.prom");
    const QStringList check =
        QStringList{"check", approved.Path(), "-q", "--metrics", metrics} + plant.PortArguments();
    const double before = Now();
    const ZqvRun first = Zqv(check);
    const double after = Now();
    EXPECT_EQ(first.status, 1) << first.err << first.out;

    const std::string scrape = exporter.Scrape();
    ASSERT_NE(scrape, "");
    // 0 means that the exporter could parse the text files in its folder; a malformed file would
    // turn it to 1.
    EXPECT_EQ(Samples(scrape, "node_textfile_scrape_error"),
              std::vector<std::string>{"node_textfile_scrape_error 0"});
    std::vector<std::string> differs;
    std::size_t same = 0;
    for (const std::string& sample : Samples(scrape, "zqv_meter_matches_file")) {
        // The sample's value is 0 for a meter that differs from its file and 1 for one that
        // matches. The whole sample is kept for the differing ones, so that the labels are
        // compared too.
        if (sample.ends_with(" 0")) differs.push_back(sample);
        if (sample.ends_with(" 1")) ++same;
    }
    // The exporter gives the labels in alphabetical order: model_number, port, serial_number. The
    // file that zqv writes puts serial_number first, as the next test expects when it reads that
    // file directly.
    EXPECT_EQ(differs,
              std::vector<std::string>{"zqv_meter_matches_file{model_number=\"5970\",port=\"" +
                                       plant.Port(kChanged).toStdString() + "\",serial_number=\"" +
                                       Serial(kChanged) + "\"} 0"});
    EXPECT_EQ(same, 19u) << scrape;
    EXPECT_NE(scrape.find("zqv_meter_matches_file{model_number=\"5970\",port=\"" +
                          plant.Port(kOdd).toStdString() +
                          "\",serial_number=\"FM\xc3\xa9\\\"7003\"} 1\n"),
              std::string::npos)
        << scrape;
    EXPECT_NE(scrape.find("zqv_check_meters{result=\"differs\"} 1\n"), std::string::npos);
    EXPECT_NE(scrape.find("zqv_check_meters{result=\"same\"} 19\n"), std::string::npos);
    const std::string text = Contents(metrics);
    // A check that found a difference has still read and compared every meter.
    EXPECT_EQ(Value(text, "zqv_check_success"), "1") << text;
    const double success = std::stod(Value(text, "zqv_check_last_success_timestamp_seconds"));
    // A second of slack on both sides allows for a timestamp that was rounded when it was written.
    EXPECT_GE(success, before - 1);
    EXPECT_LE(success, after + 1);
    const testing::PromtoolVerdict verdict = testing::PromtoolCheckMetrics(text);
    EXPECT_EQ(verdict.status, 0) << verdict.said;

    // The atomic flag is what the two threads share while both run. The count and the list of bad
    // scrapes belong to the scraper until it is joined, and are read after that.
    std::atomic<bool> checked{false};
    int scrapes = 0;
    std::vector<std::string> bad;
    std::thread scraper([&] {
        // Three bad scrapes are enough to show a fault; stopping there keeps whole scrapes from
        // piling up in memory.
        while (!checked && bad.size() < 3) {
            const std::string seen = exporter.Scrape();
            ++scrapes;
            // A scrape is bad if it is empty, if the exporter reports a parse error, or if it has
            // other than 20 meter samples. The last catches a file that was cut between two lines,
            // which would still parse.
            if (seen.empty() ||
                Samples(seen, "node_textfile_scrape_error") !=
                    std::vector<std::string>{"node_textfile_scrape_error 0"} ||
                Samples(seen, "zqv_meter_matches_file").size() != 20)
                bad.push_back(seen.empty() ? "(no answer)" : seen);
        }
    });
    // A few checks in a row, so that the scrapes meet more than one rewrite.
    for (int run = 0; run < 5; ++run) {
        const ZqvRun again = Zqv(check);
        // EXPECT and not ASSERT: an early return here would destroy a thread that was not joined,
        // and that ends the whole test program.
        EXPECT_EQ(again.status, 1) << again.err;
    }
    checked = true;
    scraper.join();
    // At least two scrapes must have taken place, or the empty list of bad ones would prove
    // little.
    EXPECT_GT(scrapes, 1);
    EXPECT_TRUE(bad.empty()) << bad.front();
    EXPECT_GT(std::stod(Value(Contents(metrics), "zqv_check_last_run_timestamp_seconds")), success);
}

// A check that fails still writes its metrics, and keeps the time of the last success, so
// that an alert on "no success for a day" works; read tells who answered where. A metrics
// file that cannot be written is told, and the status says it is missing.
TEST(ZqvFleet, AFailedRunStillWritesItsMetricsAndKeepsTheLastSuccess)
{
    Plant plant(2);
    // A date with slashes is no date until the user says which order it is in.
    plant.meters[1]->setIdentity({Serial(1), "5970", "04/11/2024"});
    Folder approved;
    ASSERT_EQ(Zqv(QStringList{"read", "-o", approved.Path()} + plant.PortArguments()).status, 0);
    Folder textfiles;
    const QString metrics = textfiles.Path("zqv.prom");
    const QStringList check =
        QStringList{"check", approved.Path(), "--metrics", metrics} + plant.PortArguments();
    ASSERT_EQ(Zqv(check).status, 0);
    const std::string succeeded = Contents(metrics);
    // The exporter runs as a user of its own: it must be able to read what it serves.
    struct stat info {};
    ASSERT_EQ(::stat(metrics.toLocal8Bit().constData(), &info), 0);
    // The metrics file must be readable by others, although temporary files are commonly made for
    // their owner alone.
    EXPECT_NE(info.st_mode & S_IROTH, 0u) << std::oct << info.st_mode;
    EXPECT_EQ(Value(succeeded, "zqv_check_last_success_timestamp_seconds"),
              Value(succeeded, "zqv_check_last_run_timestamp_seconds"));
    EXPECT_EQ(Value(succeeded, "zqv_check_success"), "1");
    const std::string labels0 = "{serial_number=\"" + Serial(0) +
                                "\",model_number=\"5970\",port=\"" + plant.Port(0).toStdString() +
                                "\"}";
    const std::string labels1 = "{serial_number=\"" + Serial(1) +
                                "\",model_number=\"5970\",port=\"" + plant.Port(1).toStdString() +
                                "\"}";
    // Meter 1 has no sample at all here, since its date is still ambiguous; a guessed timestamp
    // would be worse than none.
    EXPECT_EQ(Samples(succeeded, "zqv_meter_calibration_timestamp_seconds"),
              std::vector<std::string>{"zqv_meter_calibration_timestamp_seconds" + labels0 +
                                       " 1772323200"});  // 2026-03-01
    // With the day first, 04/11/2024 becomes 1730678400, midnight UTC on 4 November 2024. The
    // limit of 100000 is so large that neither calibration counts as old, and the status stays 0.
    const ZqvRun dayFirst =
        Zqv(check + QStringList{"--calibration-older-than", "100000", "--date-order", "dmy"});
    EXPECT_EQ(dayFirst.status, 0) << dayFirst.err;
    EXPECT_EQ(Samples(Contents(metrics), "zqv_meter_calibration_timestamp_seconds"),
              (std::vector<std::string>{
                  "zqv_meter_calibration_timestamp_seconds" + labels0 + " 1772323200",
                  "zqv_meter_calibration_timestamp_seconds" + labels1 + " 1730678400"}));
    // Taken after the second successful check, since that is the success which the failing runs
    // below must keep.
    const std::string success =
        Value(Contents(metrics), "zqv_check_last_success_timestamp_seconds");

    // The second flowmeter answers the probe and nothing after it.
    sim::Faults silent;
    silent.silentAfterCommands = 0;
    plant.meters[1]->setFaults(silent);
    const ZqvRun failed = Zqv(check);
    EXPECT_EQ(failed.status, 3) << failed.err;
    std::string text = Contents(metrics);
    EXPECT_EQ(Value(text, "zqv_check_success"), "0") << text;
    // Compared as text, so the old time must be carried over exactly as it was written, while the
    // time of the last run moves on.
    EXPECT_EQ(Value(text, "zqv_check_last_success_timestamp_seconds"), success);
    EXPECT_GT(std::stod(Value(text, "zqv_check_last_run_timestamp_seconds")), std::stod(success));
    // The meter that stopped answering never gave its serial or model, so those labels are empty
    // and the port alone tells which one it is.
    EXPECT_EQ(Samples(text, "zqv_meter_reachable"),
              (std::vector<std::string>{
                  "zqv_meter_reachable{serial_number=\"" + Serial(0) +
                      "\",model_number=\"5970\",port=\"" + plant.Port(0).toStdString() + "\"} 1",
                  "zqv_meter_reachable{serial_number=\"\",model_number=\"\",port=\"" +
                      plant.Port(1).toStdString() + "\"} 0"}));
    EXPECT_EQ(Samples(text, "zqv_check_meters"),
              (std::vector<std::string>{"zqv_check_meters{result=\"no answer\"} 1",
                                        "zqv_check_meters{result=\"same\"} 1"}));

    // Stopped before any port: the folder of approved files is not there.
    const ZqvRun stopped =
        Zqv({"check", approved.Path("gone"), "--metrics", metrics, "--port", plant.Port(0)});
    EXPECT_EQ(stopped.status, 2) << stopped.err;
    text = Contents(metrics);
    EXPECT_EQ(Value(text, "zqv_check_success"), "0") << text;
    EXPECT_EQ(Value(text, "zqv_check_last_success_timestamp_seconds"), success);
    // No port was opened, so nothing may be claimed about any meter, not even that it is out of
    // reach; the run's own metrics are still written.
    EXPECT_EQ(text.find("zqv_meter_"), std::string::npos) << text;
    const testing::PromtoolVerdict verdict = testing::PromtoolCheckMetrics(text);
    EXPECT_EQ(verdict.status, 0) << verdict.said;

    // This read writes over the file that the checks have used, so what is missing below was
    // really dropped and not just never there.
    const ZqvRun read = Zqv({"read", "--port", plant.Port(0), "--metrics", metrics});
    EXPECT_EQ(read.status, 0) << read.err;
    // Who answered where, and when it was calibrated: nothing of a check.
    text = Contents(metrics);
    EXPECT_EQ(Samples(text, "zqv_meter_reachable"),
              std::vector<std::string>{"zqv_meter_reachable" + labels0 + " 1"});
    EXPECT_EQ(Samples(text, "zqv_meter_calibration_timestamp_seconds"),
              std::vector<std::string>{"zqv_meter_calibration_timestamp_seconds" + labels0 +
                                       " 1772323200"});
    EXPECT_EQ(text.find("zqv_meter_matches_file"), std::string::npos) << text;
    EXPECT_EQ(text.find("zqv_check_"), std::string::npos) << text;

    // A folder stands where the metrics file should go, and it cannot be replaced by a file.
    ASSERT_TRUE(QDir(textfiles.Path()).mkdir("folder.prom"));
    const ZqvRun unwritable = Zqv({"check", approved.Path(), "--port", plant.Port(0), "--metrics",
                                   textfiles.Path("folder.prom")});
    EXPECT_EQ(unwritable.status, 8);
    // The comparison itself succeeded and is still printed; the status of 8 comes from the metrics
    // alone.
    EXPECT_TRUE(unwritable.out.starts_with(plant.Port(0).toStdString() + ": same\n"))
        << unwritable.out;
    EXPECT_EQ(unwritable.err, "zqv: " + textfiles.Path("folder.prom").toStdString() +
                                  ": not a regular file; only a regular file is ever replaced; no "
                                  "metrics were written\n");
}

TEST(ZqvFleet, SixtyFourMetersBehindOneSer2netInOneRun)
{
    if (!testing::Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
    Plant plant(64);
    std::vector<std::string> devices;
    for (const auto& meter : plant.meters) devices.push_back(meter->devicePath());
    testing::Ser2net server(devices);
    ASSERT_EQ(server.problem(), "");
    std::string list;
    // Meters with an even number are reached by server.tcp and those with an odd number by
    // server.rfc2217, 32 of each, so both kinds of address are mixed in one list.
    for (std::size_t i = 0; i < devices.size(); ++i)
        list += (i % 2 ? server.rfc2217(i) : server.tcp(i)) + "\n";
    Folder work;
    const QString listFile = work.Write("list", list);
    Folder approved;

    const ZqvRun read = Zqv({"read", "-q", "--ports-from", listFile, "-o", approved.Path()});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(QDir(approved.Path()).entryList({"*.json"}, QDir::Files).size(), 64);
    // With 16 jobs for 64 ports, a job has to go on to another port when it is done with one.
    const ZqvRun check = Zqv({"check", approved.Path(), "--ports-from", listFile, "--jobs", "16"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(Count(check.out, ": same\n"), 64u) << check.out;
}

}  // namespace
}  // namespace zqv
