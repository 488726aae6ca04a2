// Appends that meet a full disk, a write cut short, a failing flush, a writer killed half-way,
// another writer's lock, or a rotation between their open and their lock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "history/AppendCalls.h"
#include "history/HistoryFile.h"
#include "tests/history/HistorySample.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing::Sample;

// What the swapped calls do: writes stop with ENOSPC once `writeBudget` bytes went out,
// flushes of files fail with EIO when `failFileFlush`, and each flush is noted ('d' for a
// folder, 'f' for a file).
long writeBudget = -1;  // -1: no limit
bool failFileFlush = false;
std::string flushes;

ssize_t BudgetedWrite(int fd, const void* bytes, std::size_t size)
{
    if (writeBudget < 0) return ::write(fd, bytes, size);
    if (writeBudget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, bytes, std::min<std::size_t>(size, writeBudget));
    if (written > 0) writeBudget -= written;
    return written;
}

int NotedFlush(int fd)
{
    struct stat status {};
    ::fstat(fd, &status);
    const bool folder = S_ISDIR(status.st_mode);
    flushes += folder ? 'd' : 'f';
    if (failFileFlush && !folder) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

constexpr AppendCalls kSwapped{BudgetedWrite, NotedFlush};

class HistoryAppendFaults : public ::testing::Test, protected testing::HistoryFolder {
protected:
    HistoryAppendFaults()
    {
        UseAppendCalls(&kSwapped);
        flushes.clear();
    }
    ~HistoryAppendFaults() override
    {
        UseAppendCalls(nullptr);
        writeBudget = -1;
        failFileFlush = false;
    }
    std::string name() const { return Path().toStdString(); }

    // Takes the lock every writer takes, on a descriptor of its own, as another writer would.
    int HoldTheLock() const
    {
        const int holder = ::open(name().c_str(), O_RDONLY | O_CLOEXEC);
        if (holder < 0 || ::flock(holder, LOCK_EX) != 0) ADD_FAILURE() << "cannot hold the lock";
        return holder;
    }
    std::future<std::string> AppendOnAThread(std::string serial) const
    {
        return std::async(std::launch::async,
                          [this, serial] { return AppendRecord(Path(), Sample(serial)); });
    }
};

TEST_F(HistoryAppendFaults, AWriteCutShortTakesBackWhatItWrote)
{
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    const std::string before = Bytes(Path());
    const long lineSize = static_cast<long>(before.size());  // all records are as long
    for (const long budget : {0L, 1L, lineSize / 2, lineSize - 1}) {
        writeBudget = budget;
        EXPECT_EQ(AppendRecord(Path(), Sample("2")),
                  name() + ": cannot write: No space left on device")
            << budget;
        EXPECT_EQ(Bytes(Path()), before) << budget;
    }
    writeBudget = -1;
    ASSERT_EQ(AppendRecord(Path(), Sample("3")), "");
    EXPECT_TRUE(ReadHistory(Path()).warnings.empty());
    EXPECT_EQ(Serials(), (std::vector<std::string>{"1", "3"}));
}

// A line whose flush failed may never reach the disk: it is not left for a reader to find
// as if it had been recorded.
TEST_F(HistoryAppendFaults, AFailedFlushTakesTheLineBack)
{
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    const std::string before = Bytes(Path());
    failFileFlush = true;
    EXPECT_EQ(AppendRecord(Path(), Sample("2")),
              name() + ": cannot flush to disk: Input/output error");
    EXPECT_EQ(Bytes(Path()), before);
}

// A new name or a rename lasts a crash only once the folder holding it is on the disk too.
TEST_F(HistoryAppendFaults, TheFolderIsFlushedWhenTheFileIsMadeOrRotated)
{
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    EXPECT_EQ(flushes, "df");  // made, then the line
    flushes.clear();
    ASSERT_EQ(AppendRecord(Path(), Sample("2")), "");
    EXPECT_EQ(flushes, "f");
    flushes.clear();
    ASSERT_EQ(AppendRecord(Path(), Sample("3"), 1), "");
    EXPECT_EQ(flushes, "ddf");  // renamed to .1, the new one made, then the line
    EXPECT_EQ(Serials(), (std::vector<std::string>{"1", "2", "3"}));
}

// A writer killed in the middle of its line (here by the file-size limit) cannot take it
// back: the next append ends the fragment first, so that it stays one bad line and the next
// record is read, not glued to it.
TEST_F(HistoryAppendFaults, AFragmentLeftByAKilledWriterTakesNoRecordWithIt)
{
    UseAppendCalls(nullptr);
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    const auto size = static_cast<rlim_t>(QFile(Path()).size());
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const rlimit noCore{0, 0};
        const rlimit limit{size + 100, size + 100};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AppendRecord(Path(), Sample("torn"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(QFile(Path()).size(), static_cast<qint64>(size + 100));

    ASSERT_EQ(AppendRecord(Path(), Sample("2")), "");
    const HistoryContents read = ReadHistory(Path());
    EXPECT_EQ(Serials(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(read.warnings,
              std::vector<std::string>{name() + ":2: not a history record; skipped"});
    EXPECT_EQ(Lines(Path()).size(), 3u);
}

// An append waits for the lock every writer takes (and every reader shares), however long it
// is held: lines of writers that need several writes never mix.
TEST_F(HistoryAppendFaults, AnAppendWaitsForTheLockAnotherHolds)
{
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    const int holder = HoldTheLock();
    auto append = AppendOnAThread("2");
    const bool waited = append.wait_for(500ms) == std::future_status::timeout;
    const std::size_t linesWhileHeld = Lines(Path()).size();
    ::close(holder);
    EXPECT_TRUE(waited);
    EXPECT_EQ(linesWhileHeld, 1u);
    ASSERT_EQ(append.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(append.get(), "");
    EXPECT_EQ(Serials(), (std::vector<std::string>{"1", "2"}));
}

// Whether this process holds a descriptor on `path` besides `except`.
bool OpenedElsewhere(const std::string& path, int except)
{
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    for (const QFileInfo& entry : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        if (entry.fileName() != QString::number(except) && entry.symLinkTarget() == canonical)
            return true;
    return false;
}

// A writer that opened the file just before another rotated it holds the generation renamed
// away: its line goes to the new file, not to the old one that the next rotation drops.
TEST_F(HistoryAppendFaults, AWriterWhoseFileWasRotatedUnderItAppendsToTheNewOne)
{
    ASSERT_EQ(AppendRecord(Path(), Sample("1")), "");
    const int holder = HoldTheLock();
    auto append = AppendOnAThread("2");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!OpenedElsewhere(name(), holder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const bool opened = OpenedElsewhere(name(), holder);
    // As a rotating writer does it, under the lock.
    const bool rotated = ::rename(name().c_str(), (name() + ".1").c_str()) == 0;
    ::close(holder);
    ASSERT_EQ(append.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(append.get(), "");
    ASSERT_TRUE(opened && rotated);
    EXPECT_EQ(Lines(Path() + ".1").size(), 1u);
    EXPECT_EQ(Lines(Path()).size(), 1u);
    EXPECT_EQ(Serials(), (std::vector<std::string>{"1", "2"}));
}

// A real disk that fills in the middle of a line: the line is taken back, the file ends
// where the last whole record does, and once there is room again the history goes on.
TEST_F(HistoryAppendFaults, AFullDiskLeavesNoFragment)
{
    UseAppendCalls(nullptr);
    const QString state = QDir(dir.path()).filePath("state");
    ASSERT_TRUE(QDir().mkpath(state));
    if (::mount("tmpfs", state.toLocal8Bit().constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{state};

    ASSERT_EQ(AppendRecord(Path(), Sample("0")), "");
    {
        // Everything else is taken, so that the appends below run out of room.
        QFile filler(state + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
    }
    std::string failure;
    std::string before;
    int appended = 1;
    for (; failure.empty() && appended < 200; ++appended) {
        before = Bytes(Path());
        failure = AppendRecord(Path(), Sample(std::to_string(appended)));
    }
    EXPECT_EQ(failure, name() + ": cannot write: No space left on device");
    EXPECT_EQ(Bytes(Path()), before);
    EXPECT_TRUE(before.ends_with('\n'));

    ASSERT_TRUE(QFile::remove(state + "/filler"));
    ASSERT_EQ(AppendRecord(Path(), Sample("after")), "");
    const HistoryContents read = ReadHistory(Path());
    EXPECT_TRUE(read.warnings.empty());
    ASSERT_EQ(read.records.size(), static_cast<std::size_t>(appended));
    EXPECT_EQ(read.records.back().serialNumber, "after");
}

}  // namespace
}  // namespace zqv
