/*
 * Turns a history record into the words a printed record shows: the table of settings, an
 * identifier, the operation's name and a local time. RecordRows does most of the work: it walks
 * SettingFields() and judges each setting from the values before, sent and after, and from the
 * fate of its command. An unlisted key or operation and a time that cannot be parsed come back
 * unchanged.
 */
#include "record/RecordContent.h"

#include <QDateTime>
#include <QJsonDocument>

#include "history/HistoryChain.h"
#include "settingsfile/SettingsRecord.h"

namespace zqv {
namespace {

struct Caption {
    std::string_view key;
    const char* caption;
};
constexpr Caption kCaptions[] = {
    {"gas", "Gas"},
    {"o2_percent", "O2 percent"},
    {"sample_rate", "Sample rate (ms)"},
    {"flow_units", "Flow units"},
    {"analog_span", "Analog span"},
    {"analog_zero", "Analog zero"},
    {"display_update_rate", "Display update (ms)"},
    {"scroll_mode", "Scroll mode"},
    {"scroll_rate", "Scroll rate"},
};

std::string CaptionOf(std::string_view key)
{
    for (const Caption& caption : kCaptions)
        if (caption.key == key) return caption.caption;
    return std::string(key);
}

// The pointer leads into the map itself, so it is good only while the record lives unchanged;
// nullptr means the key is absent, which differs from an empty value.
const std::string* Find(const Settings& settings, const std::string& key)
{
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : &it->second;
}

// Any text but the two tested here, an empty one included, reads as not saved.
std::string AcknowledgedWords(const std::string& saved)
{
    if (saved == saved::kSaved) return "acknowledged and saved";
    if (saved == saved::kNotConfirmed) return "acknowledged; the save was not confirmed";
    return "acknowledged; not saved";
}

}  // namespace

std::vector<RecordRow> RecordRows(const HistoryRecord& record)
{
    std::vector<RecordRow> rows;
    for (const SettingField& field : SettingFields()) {
        RecordRow row;
        row.key = std::string(field.key);
        row.caption = CaptionOf(field.key);
        const std::string* found = record.before ? Find(*record.before, row.key) : nullptr;
        const std::string* sent = Find(record.sent, row.key);
        const std::string* readBack = record.after ? Find(*record.after, row.key) : nullptr;
        // Values are filed under the setting's own key, fates under the key CarrierKeyOf gives;
        // looking up row.key here could miss the fate.
        const std::string* fate = Find(record.fields, std::string(CarrierKeyOf(field.key)));
        if (!found && !sent && !readBack) continue;
        // Unknown means that no values before the change were recorded; blank means they were, but
        // without this setting.
        row.asFound = !record.before ? kUnknownValue : found ? *found : "";

        // Values read back outrank what was sent: once they exist, the fate is not consulted.
        if (record.after) {
            row.asLeft = readBack ? *readBack : kUnknownValue;
            row.result = readBack ? "restored and read back" : "not read back";
        } else if (fate && *fate == "acknowledged" && sent) {
            row.asLeft = *sent;
            row.result = AcknowledgedWords(record.saved);
        } else if (fate && (fate->starts_with("no answer"))) {
            row.asLeft = kUnknownValue;
            row.result = *fate;
        } else {
            // Refused, or never sent: the flowmeter keeps what it had.
            row.asLeft = row.asFound;
            row.result = fate ? *fate : "not sent";
        }
        // Compared only after both sides are settled: a refused field had its found value copied,
        // so it never counts as changed.
        row.changed = row.asLeft != row.asFound;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RecordIdentifier(const HistoryRecord& record)
{
    // A record that is not in the history (its append failed) is named by the line it was
    // to be.
    const std::string hash =
        !record.link.hash.empty()
            ? record.link.hash
            : LineHash(
                  QJsonDocument(RecordToJson(record)).toJson(QJsonDocument::Compact).toStdString());
    return hash.substr(0, 12);
}

std::string OperationWords(const std::string& operation)
{
    if (operation == "send") return "Send";
    if (operation == "default") return "Restore defaults";
    if (operation == "apply") return "Apply a settings file";
    if (operation == "undo") return "Undo the last change";
    return operation;
}

// Qt's ISODate prints no offset for a plain local time, hence the conversion to a fixed offset,
// taken at the change's own moment so that summer time is right: 12:00:00Z in July becomes
// 14:00:00+02:00 in a zone then two hours ahead.
std::string LocalTimeWithZone(const std::string& utcTime)
{
    const QDateTime time = QDateTime::fromString(QString::fromStdString(utcTime), Qt::ISODate);
    if (!time.isValid()) return utcTime;
    return time.toLocalTime()
        .toOffsetFromUtc(time.toLocalTime().offsetFromUtc())
        .toString(Qt::ISODate)
        .toStdString();
}

}  // namespace zqv
