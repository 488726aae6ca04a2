/*
 * Converts history records to and from JSON and works out what a record says was changed. A parsed
 * line should pass IsHistoryRecord before RecordFromJson, which reads a missing or mistyped value
 * as empty instead of reporting it. ChangedFields and FieldsNotTaken are the base of the rest:
 * ChangedSaved and ChangesText build on them, so a listing and a decision about undoing agree on
 * what counts as a change. TakeReadBack alters a record after a restore, and once it has set
 * "after", those functions go by the settings read back rather than by the ones sent.
 */
#include "history/HistoryRecord.h"

#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "settingsfile/SettingsRecord.h"

namespace zqv {
namespace {

// Stands in the JSON for settings before that nobody read; in memory that is an empty optional.
constexpr char kUnknown[] = "unknown";

// Null for a key that is not among SettingFields(); ValueToJson then writes its value as text.
const SettingField* FieldOf(const std::string& key)
{
    for (const SettingField& field : SettingFields())
        if (field.key == key) return &field;
    return nullptr;
}

// A number field as a JSON number, as the settings files write it; anything else as text.
QJsonValue ValueToJson(const std::string& key, const std::string& value)
{
    const SettingField* field = FieldOf(key);
    int number = 0;
    const char* end = value.data() + value.size();
    if (field && field->names.empty()) {
        const auto [stop, error] = std::from_chars(value.data(), end, number);
        // The whole text must be a number that fits an int: "250" becomes 250, while "2.5", "12a"
        // and "99999999999" stop early or overflow and stay text.
        if (!value.empty() && error == std::errc() && stop == end) return number;
    }
    return QString::fromStdString(value);
}

std::string ValueFromJson(const QJsonValue& value)
{
    if (!value.isDouble()) return value.toString().toStdString();
    // A whole number as its digits, however large; a fraction as written, so that the checks
    // of a settings file refuse it and nothing takes it for 0.
    const double number = value.toDouble();
    // Below 1e15 a double holds whole numbers exactly and the cast cannot overflow. So 250.0 gives
    // "250" rather than "250.000000", and 2.5 falls through to give "2.5".
    if (std::trunc(number) == number && std::abs(number) < 1e15)
        return std::to_string(static_cast<long long>(number));
    // Seventeen significant digits are enough to tell any two doubles apart.
    return QString::number(number, 'g', 17).toStdString();
}

QJsonObject SettingsToJson(const Settings& settings)
{
    QJsonObject object;
    for (const auto& [key, value] : settings)
        object.insert(QString::fromStdString(key), ValueToJson(key, value));
    return object;
}

Settings SettingsFromJson(const QJsonValue& value)
{
    Settings settings;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        settings[it.key().toStdString()] = ValueFromJson(it.value());
    return settings;
}

// Keeps "not known" apart from "known and empty": the word "unknown" or a missing key gives no
// settings, `{}` gives an empty map.
std::optional<Settings> OptionalSettingsFromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    return SettingsFromJson(value);
}

std::string Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

// The flowmeter's own numbers are whatever bytes it sent: each is kept as the character of
// that code, as the settings files and the window take them, and so comes back byte for byte.
QString FlowmeterText(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string FlowmeterBytes(const QJsonObject& object, const char* key)
{
    // The byte 0xE9 was stored as the character U+00E9 and is one byte again here; going through
    // UTF-8, as Text does, would make it two.
    return object.value(QLatin1String(key)).toString().toLatin1().toStdString();
}

// Settings hold a text or a number for each key.
bool IsSettings(const QJsonValue& value)
{
    // Has to be asked first: toObject turns any other type into an empty object, and all_of holds
    // for an empty one.
    if (!value.isObject()) return false;
    const QJsonObject object = value.toObject();
    return std::all_of(object.begin(), object.end(), [](const QJsonValue& setting) {
        return setting.isString() || setting.isDouble();
    });
}

}  // namespace

bool IsHistoryRecord(const QJsonObject& object)
{
    // A missing key passes, but one that is present with a JSON null does not, since null is not
    // undefined.
    const auto absentOr = [&](const char* key, auto is) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isUndefined() || is(value);
    };
    const auto text = [](const QJsonValue& value) { return value.isString(); };
    // toString gives an empty string for a missing key and for a value of another type, so this
    // one test refuses those and an empty text alike.
    for (const char* key : {"time", "operation"})
        if (object.value(QLatin1String(key)).toString().isEmpty()) return false;
    for (const char* key : {"program", "version", "user", "host", "port", "device", "serial_number",
                            "model_number", "saved", "outcome"})
        if (!absentOr(key, text)) return false;
    for (const char* key : {"sent", "fields", "after"})
        if (!absentOr(key, IsSettings)) return false;
    const auto unknownOrSettings = [](const QJsonValue& value) {
        return value.toString() == QLatin1String(kUnknown) || IsSettings(value);
    };
    const auto commands = [](const QJsonValue& value) {
        const QJsonArray array = value.toArray();
        // isArray is needed beside all_of, because toArray makes an empty array of anything else
        // and that would pass.
        return value.isArray() && std::all_of(array.begin(), array.end(),
                                              [](const QJsonValue& c) { return c.isString(); });
    };
    return absentOr("before", unknownOrSettings) && absentOr("commands", commands);
}

// "before" is written in every record, as settings or as the word for unknown, while "after" and
// "previous" appear only when they are set. The link's own hash is left out: it is taken over the
// finished line, which cannot contain it.
QJsonObject RecordToJson(const HistoryRecord& record)
{
    QJsonArray commands;
    for (const std::string& command : record.commands)
        commands.append(QString::fromStdString(command));
    QJsonObject object{
        {"time", QString::fromStdString(record.time)},
        {"program", QString::fromStdString(record.program)},
        {"version", QString::fromStdString(record.version)},
        {"user", QString::fromStdString(record.user)},
        {"host", QString::fromStdString(record.host)},
        {"port", QString::fromStdString(record.port)},
        {"device", QString::fromStdString(record.device)},
        {"serial_number", FlowmeterText(record.serialNumber)},
        {"model_number", FlowmeterText(record.modelNumber)},
        {"calibration_date", FlowmeterText(record.calibrationDate)},
        {"operation", QString::fromStdString(record.operation)},
        {"before", record.before ? QJsonValue(SettingsToJson(*record.before)) : kUnknown},
        {"sent", SettingsToJson(record.sent)},
        {"commands", commands},
        {"fields", SettingsToJson(record.fields)},
        {"saved", QString::fromStdString(record.saved)},
        {"outcome", QString::fromStdString(record.outcome)},
    };
    if (record.after) object.insert("after", SettingsToJson(*record.after));
    if (!record.link.previous.empty())
        object.insert("previous", QString::fromStdString(record.link.previous));
    return object;
}

// Leaves link.hash empty, since the object no longer has the line's exact bytes; ReadLines fills
// it in from them.
HistoryRecord RecordFromJson(const QJsonObject& object)
{
    HistoryRecord record;
    record.time = Text(object, "time");
    record.program = Text(object, "program");
    record.version = Text(object, "version");
    record.user = Text(object, "user");
    record.host = Text(object, "host");
    record.port = Text(object, "port");
    record.device = Text(object, "device");
    record.serialNumber = FlowmeterBytes(object, "serial_number");
    record.modelNumber = FlowmeterBytes(object, "model_number");
    record.calibrationDate = FlowmeterBytes(object, "calibration_date");
    record.operation = Text(object, "operation");
    record.before = OptionalSettingsFromJson(object.value("before"));
    record.sent = SettingsFromJson(object.value("sent"));
    for (const QJsonValue& command : object.value("commands").toArray())
        record.commands.push_back(command.toString().toStdString());
    record.fields = SettingsFromJson(object.value("fields"));
    record.after = OptionalSettingsFromJson(object.value("after"));
    record.saved = Text(object, "saved");
    record.outcome = Text(object, "outcome");
    record.link.previous = Text(object, "previous");
    return record;
}

namespace {

// Results are filed under the key whose command carried the setting, so a setting without a
// command of its own shares its carrier's result. No result at all counts as not acknowledged.
bool Acknowledged(const HistoryRecord& record, const std::string& key)
{
    const auto result = record.fields.find(std::string(CarrierKeyOf(key)));
    return result != record.fields.end() && result->second == kAcknowledged;
}

// Only the start is compared, as the flowmeter's error line follows it: "refused: ERR05".
bool Refused(const HistoryRecord& record, const std::string& key)
{
    const auto result = record.fields.find(std::string(CarrierKeyOf(key)));
    return result != record.fields.end() && result->second.starts_with("refused");
}

}  // namespace

std::vector<ChangedField> ChangedFields(const HistoryRecord& record)
{
    // Settings read back show what the flowmeter holds, so they are taken without asking for an
    // acknowledgement; settings sent count only where their command was acknowledged.
    const Settings& now = record.after ? *record.after : record.sent;
    std::vector<ChangedField> changed;
    for (const SettingField& field : SettingFields()) {
        const auto to = now.find(std::string(field.key));
        if (to == now.end()) continue;
        if (!record.after && !Acknowledged(record, to->first)) continue;
        // Three cases: nothing known before gives "?", a key missing from known settings gives an
        // empty text, otherwise the old value. With A=1, B=2 before and A=1, B=3 sent and
        // acknowledged, only B is listed, from 2 to 3.
        std::string from = "?";
        if (record.before) {
            const auto it = record.before->find(to->first);
            from = it == record.before->end() ? std::string() : it->second;
        }
        if (from != to->second) changed.push_back({to->first, from, to->second});
    }
    return changed;
}

// Walks SettingFields() rather than the record's map, which is sorted by key, to get the settings
// files' order; a result under a key that is not among them is not listed.
std::vector<FieldNotTaken> FieldsNotTaken(const HistoryRecord& record)
{
    std::vector<FieldNotTaken> notTaken;
    for (const SettingField& field : SettingFields()) {
        const auto result = record.fields.find(std::string(field.key));
        if (result != record.fields.end() && result->second != kAcknowledged)
            notTaken.push_back({result->first, result->second});
    }
    return notTaken;
}

// When the settings before are unknown, each acknowledged field differs from "?" and so counts as
// changed.
bool ChangedSaved(const HistoryRecord& record)
{
    return record.saved == saved::kSaved && !ChangedFields(record).empty();
}

// Errs towards listing a key: without a read back, one that was sent but has no result is included
// too, as only a refusal rules it out. The keys come in the map's sorted order.
std::vector<std::string> KeysMaybeChanged(const HistoryRecord& record)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.after ? *record.after : record.sent)
        if (record.after || !Refused(record, key)) keys.push_back(key);
    return keys;
}

void TakeReadBack(HistoryRecord& record, const std::string& serialNumber,
                  const std::string& modelNumber, const std::string& calibrationDate,
                  std::optional<Settings> after)
{
    // An empty number proves nothing and is passed over, but a record that had none itself differs
    // from any number read back.
    const bool another = (!serialNumber.empty() && serialNumber != record.serialNumber) ||
                         (!modelNumber.empty() && modelNumber != record.modelNumber);
    if (another) {
        record.before.reset();
        // Both are replaced together, even by an empty one, so that the record never pairs one
        // flowmeter's serial number with another's model number.
        record.serialNumber = serialNumber;
        record.modelNumber = modelNumber;
    }
    // For another flowmeter the old date goes even when no new one was read; for the same one an
    // empty date keeps what is there.
    if (another || !calibrationDate.empty()) record.calibrationDate = calibrationDate;
    record.after = std::move(after);
}

std::string UnsavedHeading(const HistoryRecord& record)
{
    // Of the remaining words only "not confirmed" has its own heading; any other, an empty one
    // included, reads as not saved.
    if (record.saved == saved::kSaved) return {};
    return record.saved == saved::kNotConfirmed ? "acknowledged, save not confirmed"
                                                : "acknowledged, not saved";
}

std::string ChangesText(const HistoryRecord& record)
{
    std::string changes;
    for (const ChangedField& change : ChangedFields(record))
        changes += (changes.empty() ? "" : ", ") + ChangeText(change);
    // The heading speaks of the changes, so it is left out when there are none. A full text reads
    // "acknowledged, not saved: A 1 -> 2; B refused: ERR05".
    if (const std::string heading = UnsavedHeading(record); !changes.empty() && !heading.empty())
        changes = heading + ": " + changes;
    std::string notTaken;
    for (const FieldNotTaken& field : FieldsNotTaken(record))
        notTaken += (notTaken.empty() ? "" : ", ") + field.key + " " + field.result;
    if (changes.empty()) return notTaken;
    return notTaken.empty() ? changes : changes + "; " + notTaken;
}

std::string ChangeText(const ChangedField& change)
{
    const auto shown = [](const std::string& value) {
        // Without quotes an empty value would leave a gap beside the arrow: `A "" -> 5`. Quotes
        // inside a value are not escaped, so the text is for reading, not for parsing.
        const bool quoted = value.empty() || value.find(' ') != std::string::npos;
        return quoted ? '"' + value + '"' : value;
    };
    return change.key + " " + shown(change.from) + " -> " + shown(change.to);
}

std::vector<HistoryRecord> NewestFirst(std::vector<HistoryRecord> records,
                                       const std::string& serialFirst)
{
    std::reverse(records.begin(), records.end());
    if (!serialFirst.empty()) {
        // Must be the stable form, which keeps the newest-first order inside both groups. Records
        // A1, B1, A2, oldest first, are reversed to A2, B1, A1 and with A first become A2, A1, B1.
        std::stable_partition(records.begin(), records.end(), [&](const HistoryRecord& record) {
            return record.serialNumber == serialFirst;
        });
    }
    return records;
}

}  // namespace zqv
