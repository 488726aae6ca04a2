/*
 * Reads and writes single named entries in the user's QSettings store. Each call opens the store
 * anew, checks both names, and looks up the section and then the entry by their stored spelling.
 * The public functions only convert values and choose the default; ReadEntry and WriteEntry do the
 * rest. No open store is shared between calls.
 */
#include "profile/Profile.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zqv {
namespace {

constexpr auto kOrganisation = "ZQV";
constexpr auto kFallbackApplication = "ZQVsetup";

std::unique_ptr<QSettings> OpenProfile()
{
    QString application = QCoreApplication::applicationName();
    // With an empty name QSettings would use the settings common to the whole organisation.
    if (application.isEmpty()) application = kFallbackApplication;  // no application object
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                       application);
}

QString ToQString(std::string_view text)
{
    // The size is passed because a string_view need not end in a zero.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// QSettings reads "/" and "\" as group separators, so such a name would reach a different
// place; an empty name would reach the top level.
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

// Returns the name as stored, since QSettings itself may tell upper from lower case, depending on
// the platform. The first match wins.
std::optional<QString> FindIgnoringCase(const QStringList& names, const QString& wanted)
{
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    }
    return std::nullopt;
}

// Opens the group of the section as stored, in whatever case it was written.
bool EnterExistingSection(QSettings& profile, const QString& section)
{
    const auto stored = FindIgnoringCase(profile.childGroups(), section);
    // No group is opened on failure, so WriteEntry can go on to begin a new one.
    if (!stored) return false;
    profile.beginGroup(*stored);
    return true;
}

std::optional<QVariant> ReadEntry(std::string_view section, std::string_view entry)
{
    const QString sectionName = ToQString(section);
    const QString entryName = ToQString(entry);
    if (!IsPlainName(sectionName) || !IsPlainName(entryName)) return std::nullopt;

    const auto profile = OpenProfile();
    if (!EnterExistingSection(*profile, sectionName)) return std::nullopt;
    const auto stored = FindIgnoringCase(profile->childKeys(), entryName);
    if (!stored) return std::nullopt;
    return profile->value(*stored);
}

}  // namespace

int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue)
{
    const auto value = ReadEntry(section, entry);
    if (!value) return defaultValue;
    bool ok = false;
    // Goes through text, so a number stored as a number or as a string reads alike. " 3 " gives 3,
    // while "3x" or a number too large for an int gives the default.
    const int number = value->toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

std::string GetProfileString(std::string_view section, std::string_view entry,
                             std::string_view defaultValue)
{
    const auto value = ReadEntry(section, entry);
    // The default is for an entry that is missing or cannot become text; one stored as an empty
    // string comes back empty.
    if (!value || !value->canConvert<QString>()) return std::string(defaultValue);
    return value->toString().toStdString();
}

namespace {

bool WriteEntry(std::string_view section, std::string_view entry, const QVariant& value)
{
    const QString sectionName = ToQString(section);
    const QString entryName = ToQString(entry);
    if (!IsPlainName(sectionName) || !IsPlainName(entryName)) return false;

    const auto profile = OpenProfile();
    // A new section takes the caller's spelling.
    if (!EnterExistingSection(*profile, sectionName)) profile->beginGroup(sectionName);

    // Write over the entry as stored, and drop any other spelling of it that a hand edit may
    // have left, so that every reader finds this value.
    QString stored = entryName;
    bool found = false;
    // The list of keys is a copy made before the loop, so removing entries does not disturb it.
    // With "commport" and "CommPort" both stored, the first one listed receives the value and the
    // other goes.
    for (const QString& key : profile->childKeys()) {
        if (key.compare(entryName, Qt::CaseInsensitive) != 0) continue;
        if (!found) {
            stored = key;
            found = true;
        } else {
            profile->remove(key);
        }
    }
    profile->setValue(stored, value);
    profile->endGroup();
    // QSettings holds changes back and writes them later, so the status tells of this write only
    // after a sync.
    profile->sync();
    return profile->status() != QSettings::AccessError;
}

}  // namespace

bool WriteProfileInt(std::string_view section, std::string_view entry, int value)
{
    return WriteEntry(section, entry, value);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value)
{
    return WriteEntry(section, entry, ToQString(value));
}

}  // namespace zqv
