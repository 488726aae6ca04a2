#include "settingsfile/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace zqv {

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
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const int cause = errno;
        const QString why = cause != 0 ? qt_error_string(cause) : file.errorString();
        file.cancelWriting();  // the temporary is removed, the file left alone
        return "cannot write: " + why.toStdString();
    }
    if (!file.commit()) return "cannot write: " + file.errorString().toStdString();
    return {};
}

}  // namespace zqv
