#include <windows.h>

#include <QDir>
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

}  // namespace

std::string AppendLine(const QString& path, const LineAfter& line, std::uint64_t rotateBytes)
{
    const std::string name = QDir::toNativeSeparators(path).toStdString();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return name + ": its folder cannot be made";
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring rotated = wide + L".1";
    // The file is opened without delete sharing, so it cannot be renamed while another writer
    // holds it: the writer that rotates closes it first and opens the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle file(CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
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
        // The line names the one before it, read under the lock through the locked handle
        // itself: the lock keeps other handles from reading it (HistoryChain.h).
        const std::string text = line(
            size.QuadPart > 0 ? LastLine(static_cast<std::uint64_t>(size.QuadPart),
                                         [&file](std::uint64_t offset, std::size_t count) {
                                             std::string bytes(count, '\0');
                                             OVERLAPPED at{};
                                             at.Offset = static_cast<DWORD>(offset);
                                             at.OffsetHigh = static_cast<DWORD>(offset >> 32);
                                             DWORD got = 0;
                                             if (!ReadFile(file.get(), bytes.data(),
                                                           static_cast<DWORD>(count), &got, &at))
                                                 got = 0;
                                             bytes.resize(got);
                                             return bytes;
                                         })
                              : LastLineOfFile(path + QStringLiteral(".1")));
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr) ||
            written != text.size())
            return Failure(name, "cannot write");
        if (!FlushFileBuffers(file.get())) return Failure(name, "cannot flush to disk");
        return {};
    }
    return name + ": held by others again and again";
}

std::string AccountName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size)) return {};
    return QString::fromWCharArray(name).toStdString();
}

}  // namespace zqv
