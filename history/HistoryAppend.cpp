#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "history/AppendCalls.h"
#include "history/HistoryChain.h"
#include "history/HistoryFile.h"

namespace zqv {
namespace {

const AppendCalls kSystemCalls{::write, ::fsync};
const AppendCalls* g_calls = &kSystemCalls;

std::string Failure(const std::string& path, const char* what, int error)
{
    if (error == ELOOP) return path + ": a symbolic link; the history follows none";
    return path + ": " + what + ": " + std::strerror(error);
}

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

// The account this process runs as, in the system's own words; empty when it does not say.
struct AccountEntry {
    std::string name;
    std::string home;
    gid_t group = 0;
};
AccountEntry Account()
{
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return {found->pw_name, found->pw_dir, found->pw_gid};
}

// Whether the group is the user's alone: the user's primary group of the user's own name,
// with no other member (the group a system that makes one for each user gives its folders,
// writable by the group under a umask of 002).
bool UsersOwnGroup(gid_t group)
{
    const AccountEntry account = Account();
    if (account.name.empty() || group != account.group) return false;
    std::vector<char> buffer(64 * 1024);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        account.name != found->gr_name)
        return false;
    for (char** member = found->gr_mem; *member; ++member)
        if (account.name != *member) return false;
    return true;
}

// The history decides what undo sends to a flowmeter: a folder or file that another account
// owns or may write to could hold records planted there, or be swapped for a link to take
// the appends elsewhere.
std::string NotOwnedAlone(const std::string& name, const struct stat& status)
{
    if (status.st_uid != ::geteuid())
        return name + ": not yours; the history is kept only in your own";
    const bool othersWrite = (status.st_mode & S_IWOTH) != 0 ||
                             ((status.st_mode & S_IWGRP) != 0 && !UsersOwnGroup(status.st_gid));
    if (othersWrite)
        return name + ": others may write to it; the history is kept only where you alone can";
    return {};
}

// The history's folder, ZQV under the state folder. The state folder is the user's to place,
// a link included; the history's folder and its files are opened below it without following
// links and only when they are the user's alone. With `make`, the folders are made as needed;
// without, a missing one leaves the descriptor closed and the error empty.
struct Folder {
    Descriptor fd;
    std::string error;
};
Folder Refused(std::string error)
{
    return {Descriptor(), std::move(error)};
}
Folder OpenFolder(const QString& path, bool make)
{
    const QString folderPath = QFileInfo(path).absolutePath();
    const std::string name = QFile::encodeName(folderPath).toStdString();
    const QString statePath = QFileInfo(folderPath).absolutePath();
    const QByteArray base = QFile::encodeName(QFileInfo(folderPath).fileName());
    if (make && !QDir().mkpath(statePath))
        return Refused(QFile::encodeName(statePath).toStdString() + ": cannot be made");
    Descriptor state(
        ::open(QFile::encodeName(statePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (state.get() < 0) {
        if (!make && errno == ENOENT) return {};
        return Refused(Failure(name, "cannot open", errno));
    }
    if (make && ::mkdirat(state.get(), base.constData(), 0700) != 0 && errno != EEXIST)
        return Refused(Failure(name, "cannot make", errno));
    Descriptor folder(
        ::openat(state.get(), base.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (!make && errno == ENOENT) return {};
        // A link opened as a folder without following it says "not a folder".
        struct stat link {};
        if (errno == ENOTDIR &&
            ::fstatat(state.get(), base.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode))
            errno = ELOOP;
        return Refused(Failure(name, "cannot open", errno));
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return Refused(Failure(name, "cannot examine", errno));
    if (std::string refused = NotOwnedAlone(name, status); !refused.empty())
        return Refused(std::move(refused));
    return {std::move(folder), {}};
}

// Whether `fd` is still the file the folder names `base`: a writer that rotates renames it
// away, and what was appended to the old one after that would go with the next rotation.
bool StillNamed(int folder, const char* base, const struct stat& held)
{
    struct stat named {};
    return ::fstatat(folder, base, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_ino == held.st_ino && named.st_dev == held.st_dev;
}

std::string CheckFile(const std::string& name, int fd, struct stat& status)
{
    if (::fstat(fd, &status) != 0) return Failure(name, "cannot examine", errno);
    if (!S_ISREG(status.st_mode)) return name + ": not a regular file";
    return NotOwnedAlone(name, status);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = g_calls->write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Opens the file for appending (and reading its last byte), made (0600) when missing; `made`
// says whether this call made it.
int OpenForAppend(int folder, const char* base, bool& made)
{
    // Without blocking, so that a FIFO in the file's place is refused, not waited on.
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::openat(folder, base, flags | O_CREAT | O_EXCL, 0600);
    made = fd >= 0;
    if (made || errno != EEXIST) return fd;
    return ::openat(folder, base, flags);
}

// Whether the file's last byte is not a line feed: the end of an append that was cut short
// (a process killed half-way, a crash).
bool EndsInFragment(const std::string& name, int fd, off_t size, std::string& error)
{
    char last = '\n';
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1)
        error = Failure(name, "cannot read its end", errno);
    return last != '\n';
}

// Without blocking, so that a FIFO in a file's place is refused, not waited on.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

QByteArray ReadAll(const std::string& name, int fd, std::string& error)
{
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Failure(name, "cannot read", errno);
            return {};
        }
        if (got == 0) return bytes;
        bytes.append(buffer, got);
    }
}

// The older generation, read whole; a missing one holds nothing.
QByteArray ReadOlder(int folder, const std::string& base, const std::string& name,
                     std::string& error)
{
    const std::string olderName = name + ".1";
    Descriptor older(::openat(folder, (base + ".1").c_str(), kReadFlags));
    if (older.get() < 0) {
        if (errno != ENOENT) error = Failure(olderName, "cannot open", errno);
        return {};
    }
    struct stat status {};
    if (error = CheckFile(olderName, older.get(), status); !error.empty()) return {};
    return ReadAll(olderName, older.get(), error);
}

// The last line of an open file of `size` bytes (HistoryChain.h), read where it is.
std::string LastLineOf(int fd, off_t size)
{
    return LastLine(
        static_cast<std::uint64_t>(size), [fd](std::uint64_t offset, std::size_t count) {
            std::string bytes(count, '\0');
            std::size_t got = 0;
            while (got < count) {
                const ssize_t read =
                    ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
                if (read < 0 && errno == EINTR) continue;
                if (read <= 0) break;
                got += static_cast<std::size_t>(read);
            }
            bytes.resize(got);
            return bytes;
        });
}

// The line a new record follows: the file's last, or in a new file the older generation's.
std::string LineBefore(int folder, const std::string& base, int fd, off_t size)
{
    if (size > 0) return LastLineOf(fd, size);
    Descriptor older(::openat(folder, (base + ".1").c_str(), kReadFlags));
    struct stat status {};
    if (older.get() < 0 || ::fstat(older.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return LastLineOf(older.get(), status.st_size);
}

}  // namespace

void UseAppendCalls(const AppendCalls* calls)
{
    g_calls = calls ? calls : &kSystemCalls;
}

std::string AppendLine(const QString& path, const LineAfter& line, std::uint64_t rotateBytes)
{
    const std::string name = QFile::encodeName(path).toStdString();
    const std::string base = QFile::encodeName(QFileInfo(path).fileName()).toStdString();
    const Folder folder = OpenFolder(path, true);
    if (!folder.error.empty()) return folder.error;
    const int dir = folder.fd.get();
    // Another writer may rotate the file between our open and our lock: then the lock is on
    // the generation renamed away, and we open the new file again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool made = false;
        Descriptor file(OpenForAppend(dir, base.c_str(), made));
        if (file.get() < 0 && errno == ENOENT) continue;  // renamed between our two opens
        if (file.get() < 0) return Failure(name, "cannot open", errno);
        // A new name lasts a crash only once its folder is on the disk too.
        if (made && g_calls->fsync(dir) != 0)
            return Failure(name, "its folder cannot be flushed to disk", errno);
        while (::flock(file.get(), LOCK_EX) != 0)
            if (errno != EINTR) return Failure(name, "cannot lock", errno);
        struct stat held {};
        if (std::string error = CheckFile(name, file.get(), held); !error.empty()) return error;
        if (!StillNamed(dir, base.c_str(), held)) continue;
        if (static_cast<std::uint64_t>(held.st_size) >= rotateBytes) {
            // Under the lock, so that one writer rotates and the others follow the new file.
            if (::renameat(dir, base.c_str(), dir, (base + ".1").c_str()) != 0)
                return Failure(name, "cannot rename to .1", errno);
            if (g_calls->fsync(dir) != 0)
                return Failure(name, "its folder cannot be flushed to disk", errno);
            continue;
        }
        // A fragment left at the end stays one bad line: this line starts on a line of its own.
        std::string error;
        const bool fragment = EndsInFragment(name, file.get(), held.st_size, error);
        if (!error.empty()) return error;
        // The line names the one before it, read under the lock (HistoryChain.h).
        const std::string bytes =
            (fragment ? "\n" : "") + line(LineBefore(dir, base, file.get(), held.st_size));
        // O_APPEND puts the whole line at the end in one write on a local file system; the lock
        // keeps writers that need several writes (a full disk, a signal) from interleaving. A
        // write or flush that fails takes back what it added, so that a full disk leaves no
        // fragment for the next line to be glued to.
        const char* failed = nullptr;
        if (!WriteAll(file.get(), bytes))
            failed = "cannot write";
        else if (g_calls->fsync(file.get()) != 0)
            failed = "cannot flush to disk";
        if (failed) {
            const int cause = errno;
            if (::ftruncate(file.get(), held.st_size) != 0)
                return Failure(name, failed, cause) + "; and cannot take the partial line back";
            return Failure(name, failed, cause);
        }
        return {};
    }
    return name + ": renamed away by others again and again";
}

HistoryGenerations ReadGenerations(const QString& path)
{
    HistoryGenerations read;
    const std::string name = QFile::encodeName(path).toStdString();
    const std::string base = QFile::encodeName(QFileInfo(path).fileName()).toStdString();
    const Folder folder = OpenFolder(path, false);
    if (!folder.error.empty()) {
        read.failure = folder.error;
        return read;
    }
    if (folder.fd.get() < 0) return read;
    const int dir = folder.fd.get();
    // Under the shared lock on the file as named, which a rotation needs exclusively: both
    // generations are read as they were at one moment, none hidden by a rename between the
    // two reads.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor file(::openat(dir, base.c_str(), kReadFlags));
        if (file.get() < 0 && errno == ENOENT) {
            // None yet, or just rotated: the older generation is all there is.
            read.older = ReadOlder(dir, base, name, read.failure);
            return read;
        }
        if (file.get() < 0) {
            read.failure = Failure(name, "cannot open", errno);
            return read;
        }
        while (::flock(file.get(), LOCK_SH) != 0) {
            if (errno == EINTR) continue;
            read.failure = Failure(name, "cannot lock", errno);
            return read;
        }
        struct stat held {};
        if (read.failure = CheckFile(name, file.get(), held); !read.failure.empty()) return read;
        if (!StillNamed(dir, base.c_str(), held)) continue;
        read.older = ReadOlder(dir, base, name, read.failure);
        if (read.failure.empty()) read.current = ReadAll(name, file.get(), read.failure);
        return read;
    }
    read.failure = name + ": renamed away by others again and again";
    return read;
}

std::string AccountName()
{
    return Account().name;
}

QString AccountHome()
{
    return QFile::decodeName(Account().home.c_str());
}

}  // namespace zqv
