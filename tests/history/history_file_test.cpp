// The history file: what a line holds, where the file lives, and how appends behave when
// many writers, a full file, a damaged line or a folder in the file's place meet them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "history/HistoryFile.h"
#include "tests/history/HistorySample.h"

namespace zqv {
namespace {

using testing::Sample;

class HistoryFile : public ::testing::Test, protected testing::HistoryFolder {
protected:
    // Processes that append `records` records each at once, each record's serial number
    // "WRITER-I"; AwaitWriters checks that each had every append succeed.
    std::vector<pid_t> StartWriters(int count, int records, std::uint64_t cap)
    {
        std::vector<pid_t> writers;
        for (int writer = 0; writer < count; ++writer) {
            const pid_t pid = ::fork();
            if (pid < 0) ADD_FAILURE() << "cannot start a writer";
            if (pid == 0) {
                for (int i = 0; i < records; ++i) {
                    const std::string serial = std::to_string(writer) + "-" + std::to_string(i);
                    if (!AppendRecord(Path(), Sample(serial), cap).empty()) ::_exit(1);
                }
                ::_exit(0);
            }
            if (pid > 0) writers.push_back(pid);
        }
        return writers;
    }
    static void AwaitWriters(const std::vector<pid_t>& writers)
    {
        for (const pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    void EightProcessesAppend(std::uint64_t cap) { AwaitWriters(StartWriters(8, 50, cap)); }

    // Of each writer, the numbers of its records a read found: an unbroken run, each once
    // (the earlier ones went with the generations dropped). Empty when so, else what is wrong.
    static std::string GapsOrDoubles(const HistoryContents& read)
    {
        std::map<int, std::set<int>> kept;
        for (const HistoryRecord& record : read.records) {
            const auto dash = record.serialNumber.find('-');
            if (dash == std::string::npos) return "a stranger: " + record.serialNumber;
            const int writer = std::stoi(record.serialNumber.substr(0, dash));
            if (!kept[writer].insert(std::stoi(record.serialNumber.substr(dash + 1))).second)
                return "twice: " + record.serialNumber;
        }
        for (const auto& [writer, records] : kept) {
            int expected = *records.begin();
            for (const int number : records)
                if (number != expected++)
                    return "W" + std::to_string(writer) + " has " + std::to_string(expected - 2) +
                           " then " + std::to_string(number);
        }
        return {};
    }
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

TEST_F(HistoryFile, AMissingFileHoldsNothingAndALineThatIsNoRecordIsSkippedWithAWarning)
{
    EXPECT_TRUE(ReadHistory(Path()).records.empty());
    EXPECT_TRUE(ReadHistory(Path()).warnings.empty());

    // Valid JSON is not enough: a record has a time and an operation, and what it holds is of
    // the types it is written in. Keys left out are left empty, as a later version may.
    const char* notRecords[] = {
        R"({"time":"2026-12-16T08:00:00Z","serial_nu)",
        "[1, 2]",
        "{}",
        R"({"time": 5})",
        R"({"time":"2026-12-16T08:00:00Z"})",
        R"({"operation":"apply"})",
        R"({"time":"2026-12-16T08:00:00Z","operation":"apply","serial_number":59})",
        R"({"time":"2026-12-16T08:00:00Z","operation":"apply","before":"lost"})",
        R"({"time":"2026-12-16T08:00:00Z","operation":"apply","sent":[1]})",
        R"({"time":"2026-12-16T08:00:00Z","operation":"apply","fields":{"gas":true}})",
        R"({"time":"2026-12-16T08:00:00Z","operation":"apply","commands":"SAVE"})",
        R"({"time":"2026-12-16T08:00:00Z","operation":"apply","commands":[1]})",
    };
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    {
        std::ofstream out(Path().toStdString(), std::ios::app);
        for (const char* line : notRecords) out << line << "\n";
        out << "\n"
            << R"({"time":"2026-12-16T08:00:00Z","operation":"apply","later":[]})"
            << "\n";
    }
    ASSERT_EQ(AppendRecord(Path(), Sample("2")), "");

    const HistoryContents read = ReadHistory(Path());
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[1].operation, "apply");
    EXPECT_EQ(read.records[1].serialNumber, "");
    EXPECT_EQ(read.records[2].serialNumber, "2");
    std::vector<std::string> expected;
    for (std::size_t line = 2; line < 2 + std::size(notRecords); ++line)
        expected.push_back(Path().toStdString() + ":" + std::to_string(line) +
                           ": not a history record; skipped");
    EXPECT_EQ(read.warnings, expected);
}

TEST_F(HistoryFile, AFolderInTheFilesPlaceFailsTheAppendWithAReason)
{
    ASSERT_TRUE(QDir().mkpath(Path()));
    const std::string failure = AppendRecord(Path(), Sample());
    EXPECT_EQ(failure, Path().toStdString() + ": cannot open: Is a directory");
    EXPECT_TRUE(ReadHistory(Path()).records.empty());
}

// A folder or file that another account owns or may write to could hold records planted for
// undo to send, and a link planted in the path takes the appends elsewhere: each part below
// the state folder must be the user's alone, none a link, and the file a plain file.
TEST_F(HistoryFile, AFolderOrFileNotTheUsersAloneIsRefusedToWritersAndReaders)
{
    const auto run = [](const std::string& command) { return std::system(command.c_str()); };
    const struct {
        const char* name;
        bool needsRoot;
        const char* plant;  // in the case's state folder
        const char* refused;
        const char* why;
    } cases[] = {
        {"the folder a link", false, "mkdir elsewhere && ln -s elsewhere ZQV", "ZQV",
         ": a symbolic link; the history follows none"},
        {"the folder writable by others", false, "mkdir -m 0777 ZQV", "ZQV",
         ": others may write to it; the history is kept only where you alone can"},
        {"the folder writable by a group of others", true, "mkdir -m 0770 ZQV && chgrp 65534 ZQV",
         "ZQV", ": others may write to it; the history is kept only where you alone can"},
        {"the folder another's", true, "mkdir -m 0700 ZQV && chown 65534 ZQV", "ZQV",
         ": not yours; the history is kept only in your own"},
        {"the file a link", false,
         "mkdir -m 0700 ZQV elsewhere && touch elsewhere/h && ln -s ../elsewhere/h "
         "ZQV/history.jsonl",
         "ZQV/history.jsonl", ": a symbolic link; the history follows none"},
        {"the file writable by others", false,
         "mkdir -m 0700 ZQV && touch ZQV/history.jsonl && chmod 0666 ZQV/history.jsonl",
         "ZQV/history.jsonl",
         ": others may write to it; the history is kept only where you alone can"},
        {"the file another's", true,
         "mkdir -m 0700 ZQV && install -m 0600 -o 65534 /dev/null ZQV/history.jsonl",
         "ZQV/history.jsonl", ": not yours; the history is kept only in your own"},
        {"the file a FIFO, never waited on", false,
         "mkdir -m 0700 ZQV && mkfifo -m 0600 ZQV/history.jsonl", "ZQV/history.jsonl",
         ": not a regular file"},
    };
    int number = 0;
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a file away
        const QString state = QDir(dir.path()).filePath(QString::number(++number));
        ASSERT_TRUE(QDir().mkpath(state));
        ASSERT_EQ(run("cd '" + state.toStdString() + "' && " + c.plant), 0) << c.name;
        const QString path = state + "/ZQV/history.jsonl";
        const std::string refused = state.toStdString() + "/" + c.refused + c.why;

        EXPECT_EQ(AppendRecord(path, Sample()), refused) << c.name;
        const HistoryContents read = ReadHistory(path);
        EXPECT_TRUE(read.records.empty()) << c.name;
        EXPECT_EQ(read.warnings, std::vector<std::string>{refused}) << c.name;
        // Nothing was written anywhere, the planted target included.
        EXPECT_EQ(run("grep -rqs 59-315620 '" + state.toStdString() + "'"), 256) << c.name;
    }
}

// Where each user has a group of their own, folders are made writable by it (umask 002): that
// group is the user alone, and the history is kept there as anywhere else.
TEST_F(HistoryFile, AFolderWritableByTheUsersOwnGroupIsTheUsersAlone)
{
    const struct passwd* account = ::getpwuid(::geteuid());
    const struct group* group = account ? ::getgrgid(account->pw_gid) : nullptr;
    if (!group || std::string(group->gr_name) != account->pw_name || group->gr_mem[0])
        GTEST_SKIP() << "this account has no group of its own";
    ASSERT_TRUE(QDir().mkpath(Path("state")));
    ASSERT_EQ(std::system(("mkdir -m 0770 '" + Path("state/ZQV").toStdString() + "'").c_str()), 0);
    ASSERT_EQ(AppendRecord(Path(), Sample()), "");
    EXPECT_EQ(Serials(), std::vector<std::string>{"59-315620"});
}

TEST_F(HistoryFile, AFileThatReachedTheCapIsRotated)
{
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    const auto one = static_cast<std::uint64_t>(QFile(Path()).size());
    ASSERT_EQ(AppendRecord(Path(), Sample("2"), one + 1), "");  // below the cap: kept
    const auto two = static_cast<std::uint64_t>(QFile(Path()).size());
    ASSERT_EQ(AppendRecord(Path(), Sample("3"), two), "");  // at it exactly: rotated
    EXPECT_EQ(Lines(Path() + ".1").size(), 2u);
    EXPECT_EQ(Lines(Path()).size(), 1u);
    EXPECT_EQ(Serials(), (std::vector<std::string>{"1", "2", "3"}));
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
    EXPECT_EQ(GapsOrDoubles(read), "");
}

// A reader that had the older generation open when the file became the new older one, and
// then read the new file, would miss a whole generation; and undo would take an older change
// for the newest.
TEST_F(HistoryFile, AReaderDuringRotationsMissesNoGenerationAndReadsNoRecordTwice)
{
    const std::vector<pid_t> writers = StartWriters(4, 400, 4 * 1024);
    const auto running = [&] {
        return std::any_of(writers.begin(), writers.end(), [](pid_t pid) {
            siginfo_t info{};
            return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == 0;
        });
    };
    int reads = 0;
    std::string fault;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (bool more = true; more && fault.empty();) {
        more = running() && std::chrono::steady_clock::now() < deadline;
        const HistoryContents read = ReadHistory(Path());
        EXPECT_TRUE(read.warnings.empty());
        fault = GapsOrDoubles(read);
        ++reads;
    }
    EXPECT_EQ(fault, "") << "after " << reads << " reads";
    EXPECT_GT(reads, 1);
    AwaitWriters(writers);
    EXPECT_EQ(GapsOrDoubles(ReadHistory(Path())), "");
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
    // Without HOME, the account's home folder, not the root folder.
    qunsetenv("HOME");
    const struct passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(HistoryPath(),
              QFile::decodeName(account->pw_dir) + "/.local/state/ZQV/history.jsonl");
    qputenv("HOME", savedHome);
    if (!savedState.isEmpty()) qputenv("XDG_STATE_HOME", savedState);
}

}  // namespace
}  // namespace zqv
