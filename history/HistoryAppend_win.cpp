#include <windows.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "history/HistoryChain.h"
#include "history/HistoryFile.h"

namespace zqv {
namespace {

std::string Failure(const std::string& name, const char* what)
{
    return name + ": " + what + " (error " + std::to_string(GetLastError()) + ")";
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    void Close()
    {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// The file's last line (HistoryChain.h), read through the locked handle itself: the lock keeps
// other handles from reading it.
std::string LastLineOf(HANDLE file, std::uint64_t size)
{
    return LastLine(size, [file](std::uint64_t offset, std::size_t count) {
        std::string bytes(count, '\0');
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(count), &got, &at)) got = 0;
        bytes.resize(got);
        return bytes;
    });
}

}  // namespace

std::string AppendLine(const QString& path, const LineAfter& line, std::uint64_t rotateBytes)
{
    const std::string name = QDir::toNativeSeparators(path).toStdString();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return name + ": its folder cannot be made";
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring rotated = wide + L".1";
    // The file is opened without delete sharing, so it cannot be renamed while another writer
    // or a reader holds it: the writer that rotates closes it first and opens the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) {
                Sleep(10);
                continue;
            }
            return Failure(name, "cannot open");
        }
        OVERLAPPED whole{};
        if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
            return Failure(name, "cannot lock");
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.get(), &size)) return Failure(name, "cannot examine");
        if (static_cast<std::uint64_t>(size.QuadPart) >= rotateBytes) {
            // Another writer that holds it open makes the rename fail: it then tries again.
            UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole);
            file.Close();
            if (!MoveFileExW(wide.c_str(), rotated.c_str(), MOVEFILE_REPLACE_EXISTING) &&
                GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED)
                return Failure(name, "cannot rename to .1");
            continue;
        }
        // A fragment left at the end (a writer killed half-way) stays one bad line.
        char last = '\n';
        DWORD got = 0;
        OVERLAPPED end{};
        end.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
        end.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
        if (size.QuadPart > 0 && (!ReadFile(file.get(), &last, 1, &got, &end) || got != 1))
            return Failure(name, "cannot read its end");
        // The line names the one before it: the file's last, or in a new file the older
        // generation's (HistoryChain.h).
        const std::string before =
            size.QuadPart > 0 ? LastLineOf(file.get(), static_cast<std::uint64_t>(size.QuadPart))
                              : LastLineOfFile(path + QStringLiteral(".1"));
        const std::string bytes = (last != '\n' ? "\n" : "") + line(before);
        // Under the lock the end stays where it was found; a write or flush that fails takes
        // back what it added.
        DWORD written = 0;
        const char* failed = nullptr;
        if (!SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) ||
            !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) ||
            written != bytes.size())
            failed = "cannot write";
        else if (!FlushFileBuffers(file.get()))
            failed = "cannot flush to disk";
        if (failed) {
            std::string failure = Failure(name, failed);
            if (!SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) ||
                !SetEndOfFile(file.get()))
                failure += "; and cannot take the partial line back";
            return failure;
        }
        return {};
    }
    return name + ": held by others again and again";
}

HistoryGenerations ReadGenerations(const QString& path)
{
    // The file is opened first and held while the older generation is read: a writer cannot
    // rename it away in between (it is opened without delete sharing).
    HistoryGenerations read;
    QFile current(path);
    const bool hasCurrent = current.exists();
    if (hasCurrent && !current.open(QIODevice::ReadOnly)) {
        read.failure = QDir::toNativeSeparators(path).toStdString() + ": " +
                       current.errorString().toStdString();
        return read;
    }
    QFile older(path + QStringLiteral(".1"));
    if (older.exists()) {
        if (!older.open(QIODevice::ReadOnly)) {
            read.failure = QDir::toNativeSeparators(older.fileName()).toStdString() + ": " +
                           older.errorString().toStdString();
            return read;
        }
        read.older = older.readAll();
    }
    if (hasCurrent) read.current = current.readAll();
    return read;
}

std::string AccountName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size)) return {};
    return QString::fromWCharArray(name).toStdString();
}

QString AccountHome()
{
    return QDir::homePath();
}

}  // namespace zqv
