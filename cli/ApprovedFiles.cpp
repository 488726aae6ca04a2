/*
 * Turns serial numbers and port names into file names, and finds a flowmeter's settings file again
 * in a folder. Naming, the check for files that cannot be told apart and the lookup by port all
 * rest on ApprovedFileName, so a change to its pattern affects all three. Loading keys the files
 * by the serial number they hold, and the lookup then narrows that serial number's entries.
 */
#include "cli/ApprovedFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <set>

#include "settingsfile/SettingsFileIo.h"

namespace zqv::cli {
namespace {

// Far below any file system's limit on a name, and still longer than any serial number.
constexpr qsizetype kMostFileNameCharacters = 64;

// Letters, digits, dot, dash and underscore only; the others become underscores.
QString SafeName(const std::string& text)
{
    QString name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'
                    ? QChar(c)
                    : QChar('_');
    return name;
}

QString FileName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// Whether the name is a serial number's with something after it, as a port's name is put
// there: files of one flowmeter's serial and model number are told apart by it.
bool NamesAPort(const std::string& serial, const std::string& path)
{
    // For serial 59-777 the bare name is 59-777.json; without the five characters of ".json" the
    // prefix is 59-777_, and the length test asks for at least one character between that
    // underscore and the extension.
    const QString bare = ApprovedFileName(serial, {}, false);
    const QString name = FileName(path);
    return name.size() > bare.size() + 1 && name.startsWith(bare.chopped(5) + "_");
}

}  // namespace

QString ApprovedFileName(const std::string& serial, const std::string& port, bool withPort)
{
    QString name = SafeName(serial);
    // A leading dot would make a hidden file on Unix, so such a serial number is treated like an
    // empty one, and withPort then changes nothing.
    if (name.isEmpty() || name.startsWith('.')) return SafeName(port) + ".json";
    QString suffix = SafeName(port);
    while (suffix.startsWith('_')) suffix.remove(0, 1);
    // Only the serial number is cut, so two long ones that agree in their first 64 characters give
    // one name, which ApprovedFileNames then tells apart.
    return name.left(kMostFileNameCharacters) + (withPort ? "_" + suffix : QString()) + ".json";
}

std::vector<QString> ApprovedFileNames(
    const std::vector<std::pair<std::string, std::string>>& flowmeters)
{
    // Counted before any name is given out, so that the first of two clashing flowmeters gets its
    // port's name too, not just the second.
    std::map<QString, int> uses;  // by the name in lower case
    for (const auto& [serial, port] : flowmeters)
        ++uses[ApprovedFileName(serial, port, false).toLower()];
    std::vector<QString> names;
    std::set<QString> taken;
    for (const auto& [serial, port] : flowmeters) {
        QString name = ApprovedFileName(serial, port, false);
        // A serial number may also look like another's with a port's name after it.
        if (uses[name.toLower()] > 1 || taken.contains(name.toLower()))
            name = ApprovedFileName(serial, port, true);
        // Reached when the name with the port is taken as well: serial 59-42 on COM1 given twice
        // yields 59-42_COM1.json and 59-42_COM1-2.json.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = ApprovedFileName(serial, port, true).chopped(5) + "-" + QString::number(n) +
                   ".json";
        taken.insert(name.toLower());
        names.push_back(name);
    }
    return names;
}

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
        if (serial.empty()) continue;
        const auto [first, end] = files.equal_range(serial);
        for (auto other = first; other != end; ++other) {
            // Different models may share a serial number. Within one model both names must have
            // something after the serial number: 59-777_COM1.json and 59-777_COM2.json load
            // together, but 59-777.json beside either is refused.
            const bool sameModel =
                other->second.record.Identity("model_number") == record.Identity("model_number");
            if (sameModel &&
                !(NamesAPort(serial, other->second.path) && NamesAPort(serial, path.toStdString())))
                return folder + ": two files for serial " + serial + ": " + other->second.path +
                       " and " + path.toStdString();
        }
        files.emplace(serial, ApprovedFile{path.toStdString(), std::move(record)});
    }
    return files;
}

const ApprovedFile* FindApprovedFile(const ApprovedFiles& files, const std::string& serial,
                                     const std::string& model, const std::string& port,
                                     std::string& why)
{
    // Each narrowing step runs only while several candidates remain, so a sole file for the serial
    // number is returned even if its model number or name differs.
    std::vector<const ApprovedFile*> found;
    const auto [first, end] = files.equal_range(serial);
    for (auto it = first; it != end; ++it) found.push_back(&it->second);
    if (found.size() > 1)
        std::erase_if(found, [&](const ApprovedFile* file) {
            return file->record.Identity("model_number") != model;
        });
    if (found.size() > 1)
        std::erase_if(found, [&](const ApprovedFile* file) {
            return FileName(file->path) != ApprovedFileName(serial, port, true);
        });
    if (found.size() == 1) return found.front();
    // If a file of the right model exists under this serial number and still none was found, the
    // port's name was what failed, so the message gives the name that would have matched.
    if (first == end)
        why = "no file for serial " + serial;
    else if (found.empty() && std::none_of(first, end, [&](const auto& file) {
                 return file.second.record.Identity("model_number") == model;
             }))
        why = "no file for serial " + serial + " and model " + model;
    else
        why = "no file for serial " + serial + " and model " + model + " named for this port (" +
              ApprovedFileName(serial, port, true).toStdString() + ")";
    return nullptr;
}

}  // namespace zqv::cli
