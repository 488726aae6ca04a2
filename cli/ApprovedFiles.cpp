/*
 * Loads each .json file directly in a folder into a map keyed by the serial number it records, and
 * gives back either the whole map or one error message.
 */
#include "cli/ApprovedFiles.h"

#include <QDir>

#include "settingsfile/SettingsFileIo.h"

namespace zqv::cli {

std::variant<ApprovedFiles, std::string> LoadApprovedFiles(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists()) return folder + ": no such folder";
    if (!dir.isReadable()) return folder + ": the folder cannot be read";
    ApprovedFiles files;
    // Sorted by name, so that the same folder gives the same message.
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        auto loaded = LoadSettingsFile(path);
        if (const auto* error = std::get_if<SettingsFileError>(&loaded))
            return path.toStdString() + ": " + error->message;
        SettingsRecord& record = std::get<SettingsRecord>(loaded);
        const std::string serial = record.Identity("serial_number");
        // A file with no serial is skipped, not refused; otherwise two such files would clash
        // under the empty key.
        if (serial.empty()) continue;
        // With a.json and b.json sharing a serial, b.json is not inserted and the entry found
        // still holds a.json's path.
        const auto [at, added] = files.try_emplace(serial, path.toStdString(), std::move(record));
        if (!added)
            return folder + ": two files for serial " + serial + ": " + at->second.path + " and " +
                   path.toStdString();
    }
    return files;
}

}  // namespace zqv::cli
