// Every file zqv writes is whole or not at all: on a full disk, on a write cut short, in place
// of what is not a regular file and on standard output, the file that was there stays as it
// was, the cause is named and the exit status is 8.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "settingsfile/SettingsFile.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using testing::ZqvRun;

constexpr int kNotWritten = 8;

ZqvRun Zqv(const QStringList& arguments)
{
    return testing::RunZqv(ZQV_CLI, arguments);
}

// zqv with standard output into `output`, or with every write to a file past `limit` bytes
// failing (the fault seam where no disk can be mounted).
ZqvRun ZqvWith(const QStringList& arguments, const QString& output, rlim_t limit = RLIM_INFINITY)
{
    return testing::RunZqv(ZQV_CLI, arguments, 120000, [&](QProcess& process) {
        if (!output.isEmpty()) process.setStandardOutputFile(output);
        if (limit != RLIM_INFINITY)
            process.setChildProcessModifier([limit] { testing::LimitChildFileSize(limit); });
    });
}

QString Port(const sim::PtyFlowmeter& flowmeter)
{
    return QString::fromStdString(flowmeter.devicePath());
}

// One change applied from the file f.json in `dir`, so that the history holds a record.
bool RecordAChange(const sim::PtyFlowmeter& flowmeter, const QTemporaryDir& dir)
{
    const QString file = dir.filePath("f.json");
    std::ofstream(file.toStdString())
        << R"({"format": "zqvsetup/1", "settings": {"sample_rate": 100}})";
    return Zqv({"apply", "--yes", "-p", Port(flowmeter), file}).status == 0;
}

std::string Content(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The names in a folder, the hidden and the special ones too: a temporary left behind shows.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSettingsFile(const std::string& text)
{
    return std::holds_alternative<SettingsRecord>(ReadSettingsFile(text));
}

// Two meters read into a folder, then read again once the disk under it is full (or writes
// past a few bytes fail): each file that failed is named, the summary says "not written",
// and every file is still the good one of the first read.
void ExpectAFailedReadKeepsTheFiles(const fs::path& folder, const std::string& cause,
                                    const std::function<void()>& spoil,
                                    const std::function<ZqvRun(const QStringList&)>& zqv)
{
    sim::PtyFlowmeter first;
    first.setIdentity({"59-000001", "5975", "2026-01-15"});
    sim::PtyFlowmeter second;
    second.setIdentity({"59-000002", "5975", "2026-01-15"});
    const QString one = QString::fromStdString((folder / "one.json").string());
    const QString many = QString::fromStdString((folder / "many").string());
    const QStringList severalPorts{"read",       "--port", Port(first), "--port",
                                   Port(second), "-o",     many};
    ASSERT_EQ(Zqv({"read", "--port", Port(first), "-o", one}).status, 0);
    ASSERT_EQ(Zqv(severalPorts).status, 0);
    const std::string kept = Content(one.toStdString());
    ASSERT_TRUE(IsSettingsFile(kept));
    first.setIdentity({"59-000001", "5975", "2026-02-20"});  // a read that differs
    spoil();

    const ZqvRun single = zqv({"read", "--port", Port(first), "-o", one});
    EXPECT_EQ(single.status, kNotWritten);
    EXPECT_EQ(single.err, one.toStdString() + ": cannot write: " + cause + "\n");
    EXPECT_EQ(Content(one.toStdString()), kept);

    const ZqvRun several = zqv(severalPorts);
    EXPECT_EQ(several.status, kNotWritten);
    for (const char* serial : {"59-000001", "59-000002"}) {
        const fs::path file = fs::path(many.toStdString()) / (std::string(serial) + ".json");
        EXPECT_NE(several.err.find(file.string() + ": cannot write: " + cause), std::string::npos)
            << several.err;
        EXPECT_TRUE(IsSettingsFile(Content(file))) << file;
        EXPECT_NE(several.out.find(std::string(serial) + "        not written"), std::string::npos)
            << several.out;
    }
    EXPECT_EQ(Names(many.toStdString()),
              std::vector<std::string>({"59-000001.json", "59-000002.json"}));
}

TEST(ZqvFiles, AReadOntoAFullDiskKeepsEveryFileItWouldHaveReplaced)
{
    testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ExpectAFailedReadKeepsTheFiles(
        disk.path(), "No space left on device", [&] { disk.Fill(); }, Zqv);
    EXPECT_EQ(Names(disk.path()), std::vector<std::string>({".filler", "many", "one.json"}));
}

TEST(ZqvFiles, AReadWhoseWritesFailAfterAFewBytesKeepsEveryFileItWouldHaveReplaced)
{
    QTemporaryDir dir;
    ExpectAFailedReadKeepsTheFiles(
        dir.path().toStdString(), "File too large", [] {},
        [](const QStringList& arguments) { return ZqvWith(arguments, {}, 100); });
    EXPECT_EQ(Names(dir.path().toStdString()), std::vector<std::string>({"many", "one.json"}));
}

// The settings before a recorded change, written over a file of the same name.
TEST(ZqvFiles, HistoryShowKeepsTheFileItWouldHaveReplacedWhenItsWriteFails)
{
    sim::PtyFlowmeter flowmeter;
    QTemporaryDir dir;
    ASSERT_TRUE(RecordAChange(flowmeter, dir));
    const auto expectKept = [](const fs::path& folder, const std::string& cause, rlim_t limit,
                               const std::function<void()>& spoil) {
        const std::string path = (folder / "before.json").string();
        std::ofstream(path) << "a file kept before";
        spoil();
        const ZqvRun run =
            ZqvWith({"history", "--show", "1", "-o", QString::fromStdString(path)}, {}, limit);
        EXPECT_EQ(run.status, kNotWritten);
        EXPECT_EQ(run.err, "zqv: " + path + ": cannot write: " + cause + "\n");
        EXPECT_EQ(Content(path), "a file kept before");
    };
    const fs::path folder = dir.path().toStdString();
    expectKept(folder, "File too large", 10, [] {});
    EXPECT_EQ(Names(folder), std::vector<std::string>({"before.json", "f.json"}));

    testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    expectKept(disk.path(), "No space left on device", RLIM_INFINITY, [&] { disk.Fill(); });
    EXPECT_EQ(Names(disk.path()), std::vector<std::string>({".filler", "before.json"}));
}

// Standard output that cannot take what zqv prints: the command's own status would say all
// was done, and the output is not there.
TEST(ZqvFiles, StandardOutputThatCannotBeWrittenExitsEightWithTheCause)
{
    sim::PtyFlowmeter flowmeter;
    QTemporaryDir dir;
    ASSERT_TRUE(RecordAChange(flowmeter, dir));

    testing::SmallDisk disk;
    if (disk.mounted()) disk.Fill();
    // A file on the full disk, as the shell opens it; /dev/full where no disk can be mounted.
    const QString onFullDisk =
        disk.mounted() ? QString::fromStdString(disk.File("x.json")) : QString("/dev/full");
    const struct {
        QStringList arguments;
        QString output;
    } runs[] = {
        {{"read", "-p", Port(flowmeter)}, "/dev/full"},
        {{"read", "-p", Port(flowmeter), "--json"}, "/dev/full"},
        {{"history"}, "/dev/full"},
        {{"history", "--show", "1"}, "/dev/full"},
        {{"identify", "-p", Port(flowmeter)}, "/dev/full"},
        {{"--help"}, "/dev/full"},
        {{"default", "--yes", "--json", "-p", Port(flowmeter)}, onFullDisk},
    };
    for (const auto& r : runs) {
        const ZqvRun run = ZqvWith(r.arguments, r.output);
        EXPECT_EQ(run.status, kNotWritten) << r.arguments.join(" ").toStdString();
        EXPECT_TRUE(
            run.err.ends_with("zqv: standard output: cannot write: No space left on "
                              "device\n"))
            << r.arguments.join(" ").toStdString() << ": " << run.err;
    }
    // Nothing but the output was lost: the factory settings went out and were saved.
    EXPECT_EQ(flowmeter.saved().sampleRate, sim::Flowmeter(sim::Model::Series597).saved.sampleRate);
}

// A FIFO, a device or a folder where -o points is never renamed over (as root, -o /dev/null
// removed the system's null device), by read and by history --show alike.
TEST(ZqvFiles, OutputOverWhatIsNotARegularFileIsRefusedAndLeavesItAlone)
{
    sim::PtyFlowmeter flowmeter;
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const std::string file = (folder / "f.json").string();
    std::ofstream(file) << R"({"format": "zqvsetup/1", "settings": {"sample_rate": 100}})";
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), QString::fromStdString(file)}).status,
              0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::vector<std::string> nodes{"fifo"};
    if (::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        nodes.push_back("null");

    for (const std::string& node : nodes) {
        const QString path = QString::fromStdString((folder / node).string());
        for (const QStringList& arguments : {QStringList{"read", "-p", Port(flowmeter), "-o", path},
                                             QStringList{"history", "--show", "1", "-o", path}}) {
            const ZqvRun run = Zqv(arguments);
            EXPECT_EQ(run.status, kNotWritten) << arguments.join(" ").toStdString();
            EXPECT_TRUE(run.err.ends_with(path.toStdString() +
                                          ": not a regular file; only a regular file is ever "
                                          "replaced\n"))
                << run.err;
            EXPECT_FALSE(fs::is_regular_file(folder / node)) << node;
        }
    }
    if (nodes.size() > 1) {
        EXPECT_TRUE(fs::is_character_file(folder / "null"));
    }
    nodes.push_back("f.json");
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(Names(folder), nodes) << "no temporary is left";
}

}  // namespace
}  // namespace zqv
