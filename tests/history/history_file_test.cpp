// The history file: what a line holds, where the file lives, and how appends behave when
// many writers, a full file, a damaged line or a folder in the file's place meet them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "history/HistoryFile.h"

namespace zqv {
namespace {

HistoryRecord Sample(std::string serialNumber = "59-315620")
{
    HistoryRecord record = NewRecord("zqv", "apply");
    record.port = "COM1";
    record.device = "/dev/ttyUSB0";
    record.serialNumber = std::move(serialNumber);
    record.modelNumber = "5975";
    record.before = Settings{{"gas", "Oxygen"}, {"sample_rate", "250"}};
    record.sent = {{"gas", "Nitrogen"}, {"sample_rate", "100"}};
    record.commands = {"SSR0002", "SGN2", "SSR0100", "SAVE"};
    record.fields = {{"gas", "acknowledged"}, {"sample_rate", "refused: ERR05"}};
    record.saved = saved::kSaved;
    record.outcome = "refused fields";
    return record;
}

class HistoryFile : public ::testing::Test {
protected:
    QString Path(const char* name = "state/ZQV/history.jsonl") const
    {
        return QDir(dir.path()).filePath(name);
    }
    std::vector<std::string> Lines(const QString& path) const
    {
        std::ifstream in(path.toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Eight processes append 50 records each at once, each record's serial number
    // "WRITER-I"; every process must have had each append succeed.
    void EightProcessesAppend(std::uint64_t cap)
    {
        std::vector<pid_t> writers;
        for (int writer = 0; writer < 8; ++writer) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                for (int i = 0; i < 50; ++i) {
                    const std::string serial = std::to_string(writer) + "-" + std::to_string(i);
                    if (!AppendRecord(Path(), Sample(serial), cap).empty()) ::_exit(1);
                }
                ::_exit(0);
            }
            writers.push_back(pid);
        }
        for (const pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    QTemporaryDir dir;
};

TEST_F(HistoryFile, ARecordIsOneLineThatReadsBackAsWritten)
{
    const HistoryRecord sample = Sample();  // made once: a record's time is the second it is made
    HistoryRecord unknownBefore = Sample("58-100200");
    unknownBefore.before.reset();
    unknownBefore.after = Settings{{"analog_zero", "-5"}};
    // A flowmeter's numbers are its bytes, whatever they are: each is kept as the character
    // of that code, as the settings files and the window take them, so that undo still finds
    // the record by the serial number the flowmeter sends.
    HistoryRecord bytes = Sample("59-\xE9\xC3\xA9\xFF");
    bytes.modelNumber = "59\x80";
    ASSERT_EQ(AppendRecord(Path(), sample), "");
    ASSERT_EQ(AppendRecord(Path(), unknownBefore), "");
    ASSERT_EQ(AppendRecord(Path(), bytes), "");

    const std::vector<std::string> lines = Lines(Path());
    ASSERT_EQ(lines.size(), 3u);
    // Numbers are numbers and the unread settings say so, as a settings file would have it.
    EXPECT_NE(lines[0].find(R"("sample_rate":250)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("before":"unknown")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(R"("after":{"analog_zero":-5})"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"serial_number\":\"59-\u00e9\u00c3\u00a9\u00ff\""), std::string::npos)
        << lines[2];

    HistoryContents read = ReadHistory(Path());
    EXPECT_TRUE(read.warnings.empty());
    ASSERT_EQ(read.records.size(), 3u);
    // The links are the file's (history_chain_test.cpp), not the record's own.
    for (HistoryRecord& record : read.records) record.link = {};
    EXPECT_EQ(read.records[0], sample);
    EXPECT_EQ(read.records[1], unknownBefore);
    EXPECT_EQ(read.records[2], bytes);
    EXPECT_FALSE(read.records[0].time.empty());
    EXPECT_FALSE(read.records[0].user.empty());
}

TEST_F(HistoryFile, TheFileIsTheUsersAlone)
{
    ::umask(022);
    ASSERT_EQ(AppendRecord(Path(), Sample()), "");
    struct stat status {};
    ASSERT_EQ(::stat(Path().toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(HistoryFile, AMissingFileHoldsNothingAndADamagedLineIsSkippedWithAWarning)
{
    EXPECT_TRUE(ReadHistory(Path()).records.empty());
    EXPECT_TRUE(ReadHistory(Path()).warnings.empty());

    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    {
        std::ofstream out(Path().toStdString(), std::ios::app);
        out << R"({"time":"2026-12-16T08:00:00Z","serial_nu)" << '\n' << "[1, 2]\n\n";
    }
    ASSERT_EQ(AppendRecord(Path(), Sample("2")), "");

    const HistoryContents read = ReadHistory(Path());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].serialNumber, "2");
    ASSERT_EQ(read.warnings.size(), 2u);
    EXPECT_EQ(read.warnings[0], Path().toStdString() + ":2: not a history record; skipped");
    EXPECT_EQ(read.warnings[1], Path().toStdString() + ":3: not a history record; skipped");
}

TEST_F(HistoryFile, AFolderInTheFilesPlaceFailsTheAppendWithAReason)
{
    ASSERT_TRUE(QDir().mkpath(Path()));
    const std::string failure = AppendRecord(Path(), Sample());
    EXPECT_EQ(failure, Path().toStdString() + ": cannot open: Is a directory");
    EXPECT_TRUE(ReadHistory(Path()).records.empty());
}

TEST_F(HistoryFile, PastTheCapTheFileBecomesTheOneOldGeneration)
{
    const std::uint64_t cap = 2000;
    int appended = 0;
    while (!QFile::exists(Path() + ".1")) {
        ASSERT_EQ(AppendRecord(Path(), Sample(std::to_string(++appended)), cap), "");
        ASSERT_LT(appended, 100);
    }
    // The record that found the file past the cap starts the new one, alone.
    EXPECT_GE(QFile(Path() + ".1").size(), static_cast<qint64>(cap));
    EXPECT_EQ(Lines(Path()).size(), 1u);
    EXPECT_EQ(Lines(Path() + ".1").size(), static_cast<std::size_t>(appended - 1));

    // Readers see both generations, oldest first.
    HistoryContents read = ReadHistory(Path());
    ASSERT_EQ(read.records.size(), static_cast<std::size_t>(appended));
    EXPECT_EQ(read.records.front().serialNumber, "1");
    EXPECT_EQ(read.records.back().serialNumber, std::to_string(appended));

    // One generation only: the next rotation replaces it.
    const int firstRotation = appended;
    while (Lines(Path()).size() > 1 || appended == firstRotation)
        ASSERT_EQ(AppendRecord(Path(), Sample(std::to_string(++appended)), cap), "");
    read = ReadHistory(Path());
    EXPECT_EQ(read.records.front().serialNumber, std::to_string(firstRotation));
    EXPECT_EQ(read.records.back().serialNumber, std::to_string(appended));
}

TEST_F(HistoryFile, EightProcessesAppendingAtOnceLoseAndMixNoLine)
{
    // A cap the writers pass several times over, so that rotations meet appends.
    EightProcessesAppend(64 * 1024);

    // The two generations hold the latest appends in whole lines: of each writer, an unbroken
    // run of its records (the earlier ones went with the generations dropped).
    const HistoryContents read = ReadHistory(Path());
    EXPECT_TRUE(read.warnings.empty());
    EXPECT_TRUE(QFile::exists(Path() + ".1"));
    EXPECT_FALSE(read.records.empty());
    std::map<int, std::set<int>> kept;
    for (const HistoryRecord& record : read.records) {
        const auto dash = record.serialNumber.find('-');
        ASSERT_NE(dash, std::string::npos) << record.serialNumber;
        const int writer = std::stoi(record.serialNumber.substr(0, dash));
        EXPECT_TRUE(kept[writer].insert(std::stoi(record.serialNumber.substr(dash + 1))).second);
    }
    for (const auto& [writer, records] : kept)
        EXPECT_EQ(*records.rbegin() - *records.begin() + 1, static_cast<int>(records.size()))
            << writer;
}

TEST_F(HistoryFile, EightProcessesAppendingAtOnceBelowTheCapKeepEveryLine)
{
    EightProcessesAppend(kHistoryRotateBytes);
    const HistoryContents read = ReadHistory(Path());
    EXPECT_TRUE(read.warnings.empty());
    std::set<std::string> serials;
    for (const HistoryRecord& record : read.records) serials.insert(record.serialNumber);
    EXPECT_EQ(read.records.size(), 400u);
    EXPECT_EQ(serials.size(), 400u);
}

TEST(HistoryPath, FollowsTheStateFolderOfTheBaseDirectoryRules)
{
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/tester");
    qputenv("XDG_STATE_HOME", "/var/state");
    EXPECT_EQ(HistoryPath(), "/var/state/ZQV/history.jsonl");
    qputenv("XDG_STATE_HOME", "relative/state");  // to be ignored, the rules say
    EXPECT_EQ(HistoryPath(), "/home/tester/.local/state/ZQV/history.jsonl");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(HistoryPath(), "/home/tester/.local/state/ZQV/history.jsonl");
    qputenv("HOME", savedHome);
    if (!savedState.isEmpty()) qputenv("XDG_STATE_HOME", savedState);
}

}  // namespace
}  // namespace zqv
