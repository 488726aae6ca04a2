/*
 * Turns the bytes of a settings file into a SettingsRecord, or into one sentence saying why the
 * file is refused. ReadSettingsFile parses the JSON, looks for repeated keys in the raw bytes,
 * then runs the checks of one Checker in a fixed order; the first to fail leaves its message and
 * stops the rest. The checks also fill the record as they go, so it is handed out only when all
 * have passed. CheckSettings rebuilds a "settings" object from plain texts and sends it through
 * the same check, so both routes apply the same rules.
 */
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "protocol/VocabularyCodes.h"
#include "settingsfile/DuplicateKeys.h"
#include "settingsfile/SettingsFile.h"

namespace zqv {
namespace {

// "comment": a technician's note on the file; it is read past and never written.
constexpr std::string_view kTopKeys[] = {"format", "read_at", "flowmeter", "settings", "comment"};

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Takes a table of fields or a plain list of names: the compile-time test for a member `key` picks
// what is quoted. The result reads "a", "b", "c".
template <class Keys>
std::string KeyList(const Keys& keys)
{
    std::string list;
    for (const auto& key : keys) {
        if (!list.empty()) list += ", ";
        if constexpr (requires { key.key; })
            list += Quoted(key.key);
        else
            list += Quoted(key);
    }
    return list;
}

// Enough of a wrong value for the user to find it; the whole of a long one would bury the message.
constexpr qsizetype kMostShownCharacters = 64;

// An undefined value would come out as "an object", so callers deal with a missing key before they
// show its value.
std::string Shown(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text.size() <= kMostShownCharacters) return Quoted(text.toStdString());
        return Quoted(text.left(kMostShownCharacters).toStdString()) + "...";
    }
    if (value.isDouble()) return QString::number(value.toDouble()).toStdString();
    if (value.isBool()) return value.toBool() ? "true" : "false";
    if (value.isNull()) return "null";
    return value.isArray() ? "a list" : "an object";
}

// The open upper bound is put in words, because printing kNoUpperBound as a number would tell the
// user nothing about the real limit.
std::string RangeText(const SettingField& field)
{
    if (field.max == kNoUpperBound)
        return "an integer of " + std::to_string(field.min) +
               " or more, up to the flowmeter's full scale";
    return "an integer from " + std::to_string(field.min) + " to " + std::to_string(field.max);
}

// A whole number in int's range, as the file wrote it.
std::optional<int> Integer(const QJsonValue& value)
{
    // JSON has a single number type, so 250 and 250.0 both give 250, while 2.5 and the string
    // "250" give nothing. The range is tested before the cast, since converting a double that int
    // cannot hold is undefined behaviour.
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < -2147483648.0 || number > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(number);
}

// One Checker serves one file: the record and the error build up over its calls. Each check
// returns true to go on, or false with `error` set.
class Checker {
public:
    // Holds whatever was accepted before a failure, so it is complete only once every check has
    // returned true.
    SettingsRecord record;
    std::string error;

    // Returns false so that a check can record its message and stop in a single return statement.
    bool Fail(std::string message)
    {
        error = std::move(message);
        return false;
    }

    bool Comment(const QJsonObject& root)
    {
        if (!root.contains("comment") || root.value("comment").isString()) return true;
        return Fail("comment: " + Shown(root.value("comment")) + " is not a text");
    }

    // `where` is put before the message as it stands, so it brings its own colon and space; the
    // top level passes an empty one.
    template <class Keys>
    bool OnlyKnownKeys(const QJsonObject& object, std::string_view where, const Keys& keys)
    {
        for (const QString& key : object.keys()) {
            bool known = false;
            for (const auto& allowed : keys) {
                if constexpr (requires { allowed.key; })
                    known |= key.toStdString() == allowed.key;
                else
                    known |= key.toStdString() == allowed;
            }
            if (!known)
                return Fail(std::string(where) + "unknown key " + Quoted(key.toStdString()) +
                            "; allowed keys: " + KeyList(keys));
        }
        return true;
    }

    bool Format(const QJsonObject& root)
    {
        const QJsonValue format = root.value("format");
        const std::string reads =
            "this program reads settings files of format " + Quoted(kSettingsFormat);
        if (format.isUndefined()) return Fail("format: missing; " + reads);
        if (!format.isString() || format.toString().toStdString() != kSettingsFormat)
            return Fail("format: " + Shown(format) + " is not a format this program reads; " +
                        reads);
        return true;
    }

    // The date is parsed only to check it. The record keeps the text as the file wrote it, with no
    // conversion to UTC.
    bool ReadAt(const QJsonObject& root)
    {
        const QJsonValue readAt = root.value("read_at");
        if (readAt.isUndefined()) return true;
        if (!readAt.isString() || !QDateTime::fromString(readAt.toString(), Qt::ISODate).isValid())
            return Fail("read_at: " + Shown(readAt) +
                        " is not a date and time in ISO 8601, such as \"2026-12-16T05:40:12Z\"");
        record.readAt = readAt.toString().toStdString();
        return true;
    }

    bool Flowmeter(const QJsonObject& root)
    {
        const QJsonValue value = root.value("flowmeter");
        if (value.isUndefined()) return true;
        if (!value.isObject())
            return Fail("flowmeter: must be an object with the keys " + KeyList(IdentityFields()));
        const QJsonObject identity = value.toObject();
        if (!OnlyKnownKeys(identity, "flowmeter: ", IdentityFields())) return false;
        for (const IdentityField& field : IdentityFields()) {
            const QJsonValue text =
                identity.value(QString::fromUtf8(field.key.data(), field.key.size()));
            if (text.isUndefined()) continue;
            if (!text.isString())
                return Fail("flowmeter." + std::string(field.key) + ": " + Shown(text) +
                            " is not a text");
            // The form's texts are byte strings, so the value is stored with one byte for a
            // Latin-1 character, not as UTF-8.
            record.flowmeter[std::string(field.key)] = text.toString().toLatin1().toStdString();
        }
        return true;
    }

    bool Setting(const SettingField& field, const QJsonValue& value)
    {
        const std::string where = "settings." + std::string(field.key) + ": ";
        if (!field.names.empty()) {
            const std::string name = value.toString().toStdString();
            // toString gives an empty string for a value that is not a string, so the type is
            // tested as well as the name. An index at or past the end of the list means that no
            // item matched.
            if (!value.isString() || IndexOfName(name, field.names) >= field.names.size())
                return Fail(where + Shown(value) + " is not one of " + KeyList(field.names));
            record.settings[std::string(field.key)] = name;
            return true;
        }
        const std::optional<int> number = Integer(value);
        if (!number || *number < field.min || *number > field.max)
            return Fail(where + Shown(value) + " is not " + RangeText(field));
        // Stored in plain decimal whatever the file's notation: 2.5e2 becomes "250".
        record.settings[std::string(field.key)] = std::to_string(*number);
        return true;
    }

    // A missing "settings" object is accepted and leaves the record without settings. Fields are
    // visited in table order, so with several wrong values the one reported is the first in the
    // table, not in the file. A null counts as given and is refused by Setting.
    bool Settings(const QJsonObject& root)
    {
        const QJsonValue value = root.value("settings");
        if (value.isUndefined()) return true;
        if (!value.isObject())
            return Fail("settings: must be an object with the keys " + KeyList(SettingFields()));
        const QJsonObject settings = value.toObject();
        if (!OnlyKnownKeys(settings, "settings: ", SettingFields())) return false;
        for (const SettingField& field : SettingFields()) {
            const QJsonValue setting =
                settings.value(QString::fromUtf8(field.key.data(), field.key.size()));
            if (!setting.isUndefined() && !Setting(field, setting)) return false;
        }
        return Companions();
    }

    // Fields that only mean something together, as Send uses them.
    bool Companions()
    {
        // Runs after the single fields have passed, so the names compared here are known list
        // items.
        const auto& s = record.settings;
        const bool mixture = s.contains(key::kGas) && s.at(key::kGas) == kAirOxygenMixture;
        if (mixture && !s.contains(key::kO2Percent))
            return Fail(
                "settings.o2_percent: missing; \"Air/Oxygen Mixture\" needs its oxygen "
                "percentage, an integer from " +
                std::to_string(kMinO2Percent) + " to " + std::to_string(kMaxO2Percent));
        if (!mixture && s.contains(key::kO2Percent))
            return Fail("settings.o2_percent: applies only with \"gas\": \"Air/Oxygen Mixture\"");
        if (s.contains(key::kScrollMode) && s.contains(key::kScrollRate) &&
            IsSingleParameterMode(s.at(key::kScrollMode)))
            return Fail("settings.scroll_rate: the scroll mode " + Quoted(s.at(key::kScrollMode)) +
                        " has no scroll rate");
        return true;
    }
};

}  // namespace

std::string CheckSettings(const std::map<std::string, std::string>& settings)
{
    QJsonObject object;
    for (const auto& setting : settings) {
        const std::string& key = setting.first;
        const std::string& value = setting.second;
        const auto field = std::find_if(SettingFields().begin(), SettingFields().end(),
                                        [&](const SettingField& f) { return f.key == key; });
        long long number = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, number);
        // Only a number field whose whole text was read becomes a JSON number: "250" does, while
        // "12a", an empty text or one too large for long long stays a string, which Setting then
        // refuses. An unknown key also goes in as a string, for OnlyKnownKeys to name.
        const bool digits = field != SettingFields().end() && field->names.empty() &&
                            !value.empty() && stop == end && error == std::errc();
        object.insert(QString::fromStdString(key), digits
                                                       ? QJsonValue(double(number))
                                                       : QJsonValue(QString::fromStdString(value)));
    }
    Checker check;
    return check.Settings(QJsonObject{{"settings", object}}) ? std::string() : check.error;
}

std::variant<SettingsRecord, SettingsFileError> ReadSettingsFile(std::string_view bytes)
{
    if (bytes.size() > kMostSettingsFileBytes)
        return SettingsFileError{"larger than 1 MiB: not a settings file"};
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return SettingsFileError{
            "not a JSON settings file: " + parseError.errorString().toStdString() + " at byte " +
            std::to_string(parseError.offset)};
    if (!document.isObject())
        return SettingsFileError{"not a settings file: it must be one JSON object"};

    // QJsonObject keeps a single value for a repeated key, so the repeat can be seen only in the
    // bytes. By now they are known to parse as one JSON object.
    if (const auto duplicate = FindDuplicateKey(bytes))
        return SettingsFileError{(duplicate->object.empty() ? "" : duplicate->object + ": ") +
                                 "the key " + Quoted(duplicate->key) + " is given twice"};

    const QJsonObject root = document.object();
    Checker check;
    // The format first: a file of another version is named as such, not by its first odd key.
    const bool valid = check.Format(root) && check.OnlyKnownKeys(root, "", kTopKeys) &&
                       check.Comment(root) && check.ReadAt(root) && check.Flowmeter(root) &&
                       check.Settings(root);
    // The && chain stopped at the first failing check, so the error is that check's own.
    if (!valid) return SettingsFileError{check.error};
    return check.record;
}

}  // namespace zqv
