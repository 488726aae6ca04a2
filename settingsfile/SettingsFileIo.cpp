#include "settingsfile/SettingsFileIo.h"

#include <QFile>
#include <QFileInfo>

#include "settingsfile/WholeFile.h"

namespace zqv {

std::variant<SettingsRecord, SettingsFileError> LoadSettingsFile(const QString& path)
{
    const QFileInfo info(path);
    // A path with nothing there passes, so that the open below reports why.
    if (info.exists() && !info.isFile())
        return SettingsFileError{"not a regular file; settings files are read only from one"};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return SettingsFileError{file.errorString().toStdString()};
    // One byte beyond the limit is enough for the reader to refuse a file that is too large.
    const QByteArray bytes = file.read(qint64(kMostSettingsFileBytes) + 1);
    return ReadSettingsFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

std::string SaveSettingsFile(const QString& path, const std::string& text)
{
    return WriteWholeFile(path, QByteArrayView(text.data(), qsizetype(text.size())));
}

}  // namespace zqv
