#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <vector>

#include "history/HistoryChain.h"
#include "history/HistoryFile.h"

namespace zqv {
namespace {

std::string Failure(const std::string& path, const char* what, int error)
{
    return path + ": " + what + ": " + std::strerror(error);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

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

}  // namespace

std::string AppendLine(const QString& path, const LineAfter& line, std::uint64_t rotateBytes)
{
    const std::string name = QFile::encodeName(path).toStdString();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return name + ": its folder cannot be made";
    // Another writer may rotate the file between our open and our lock: then the lock is on
    // the generation renamed away, and we open the new file again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor file(
            ::open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.get() < 0) return Failure(name, "cannot open", errno);
        while (::flock(file.get(), LOCK_EX) != 0)
            if (errno != EINTR) return Failure(name, "cannot lock", errno);
        struct stat held {};
        struct stat named {};
        if (::fstat(file.get(), &held) != 0) return Failure(name, "cannot examine", errno);
        if (!S_ISREG(held.st_mode)) return name + ": not a regular file";
        if (::stat(name.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev)
            continue;
        if (static_cast<std::uint64_t>(held.st_size) >= rotateBytes) {
            // Under the lock, so that one writer rotates and the others follow the new file.
            if (::rename(name.c_str(), (name + ".1").c_str()) != 0)
                return Failure(name, "cannot rename to .1", errno);
            continue;
        }
        // The line names the one before it, read under the lock (HistoryChain.h).
        const std::string text = line(held.st_size > 0 ? LastLineOf(file.get(), held.st_size)
                                                       : LastLineOfFile(path + ".1"));
        // O_APPEND puts the whole line at the end in one write on a local file system; the lock
        // keeps writers that need several writes (a full disk, a signal) from interleaving.
        if (!WriteAll(file.get(), text)) return Failure(name, "cannot write", errno);
        if (::fsync(file.get()) != 0) return Failure(name, "cannot flush to disk", errno);
        return {};
    }
    return name + ": renamed away by others again and again";
}

std::string AccountName()
{
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->pw_name;
}

}  // namespace zqv
