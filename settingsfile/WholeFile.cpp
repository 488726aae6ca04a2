#include "settingsfile/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zqv {
namespace {

// Whether the bytes are on the disk. Some file systems (NFS, a quota) tell a full disk only
// here, and commit() syncs without looking at the result. Elsewhere commit()'s own sync.
bool Synced(QSaveFile& file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// The rename itself on the disk too, so that a power cut after "written" leaves the new file
// and not the old one. A folder that cannot be synced (some file systems refuse) changes
// nothing of the file, which is in place already.
void SyncFolder(const QString& path)
{
#ifdef Q_OS_UNIX
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
#else
    Q_UNUSED(path);
#endif
}

}  // namespace

std::string WriteWholeFile(const QString& path, QByteArrayView bytes)
{
    const QFileInfo info(path);
    if (info.isSymLink()) return "a symbolic link; files are never written through one";
    if (info.exists() && !info.isFile())
        return "not a regular file; only a regular file is ever replaced";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "cannot create: " + file.errorString().toStdString();
    // The write may only fill Qt's buffer, and the disk be found full when it is flushed: an
    // unchecked flush left commit() renaming an empty temporary over the file. A write cut
    // short is no error to Qt's file engine, whose message is then "Unknown error": the cause
    // is in errno.
    errno = 0;
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() || !Synced(file)) {
        const int cause = errno;
        const QString why = cause != 0 ? qt_error_string(cause) : file.errorString();
        file.cancelWriting();  // the temporary is removed, the file left alone
        return "cannot write: " + why.toStdString();
    }
    if (!file.commit()) return "cannot write: " + file.errorString().toStdString();
    SyncFolder(path);
    return {};
}

}  // namespace zqv
