#pragma once

#include <QJsonObject>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zqv {

// Settings in the settings files' keys and value forms (list items as the lists show them,
// numbers in decimal).
using Settings = std::map<std::string, std::string>;

// One change made to a flowmeter: who made it, where, from what, and how it went. A line of
// the history file holds one, as JSON in the keys named beside each member.
struct HistoryRecord {
    std::string time;             // "time": UTC, ISO 8601
    std::string program;          // "program": ZQVsetup or zqv
    std::string version;          // "version"
    std::string user;             // "user"
    std::string host;             // "host"
    std::string port;             // "port": as the user named it (COM1, a device path, an address)
    std::string device;           // "device": what the port stood for at the time
    std::string serialNumber;     // "serial_number"
    std::string modelNumber;      // "model_number"
    std::string calibrationDate;  // "calibration_date": as the flowmeter gave it
    std::string operation;        // "operation": send, default, apply, undo
    // "before": the flowmeter's settings before the change; "unknown" when nobody read them.
    std::optional<Settings> before;
    Settings sent;                      // "sent": the settings whose commands went out
    std::vector<std::string> commands;  // "commands": as written on the line, without the CR
    Settings fields;                    // "fields": what became of each field's commands
    std::optional<Settings> after;      // "after": read back (restoring defaults)
    std::string saved;                  // "saved": saved, not confirmed or not changed
    std::string outcome;                // "outcome": as the operation reported it
    // "previous": the SHA-256 of the line before this record's (HistoryChain.h), set as the
    // line is appended; and, not in the line, the SHA-256 of the line it was read from.
    struct Link {
        std::string previous;
        std::string hash;
        bool operator==(const Link&) const = default;
    } link;
    bool operator==(const HistoryRecord&) const = default;
};

// The words of "saved".
namespace saved {
inline constexpr char kSaved[] = "saved";
inline constexpr char kNotConfirmed[] = "not confirmed";
inline constexpr char kNotChanged[] = "not changed";
}  // namespace saved

// The word of "fields" for a command the flowmeter took; every other result says why not.
inline constexpr char kAcknowledged[] = "acknowledged";

QJsonObject RecordToJson(const HistoryRecord& record);
// Whether a line's object is a record: it has a time and an operation, and each key that
// RecordFromJson knows holds the type of value it takes. `{}` or `{"time": 5}` is not one.
bool IsHistoryRecord(const QJsonObject& object);
// Keys it does not know are ignored, and missing ones left empty: the file is ours, but a
// record of a later version must still list.
HistoryRecord RecordFromJson(const QJsonObject& object);

// A field the operation set to another value than it held before; `from` is "?" when the
// settings before are unknown.
struct ChangedField {
    std::string key;
    std::string from;
    std::string to;
    bool operator==(const ChangedField&) const = default;
};
// The settings the flowmeter acknowledged, or read back after a restore, that differ from the
// ones before, in the settings files' order. A field it refused or never answered for is no
// change (FieldsNotTaken names it).
std::vector<ChangedField> ChangedFields(const HistoryRecord& record);

// A field whose command the flowmeter did not acknowledge, and what became of it ("refused:
// ERR05", "no answer", "not sent: cancelled"), in the settings files' order.
struct FieldNotTaken {
    std::string key;
    std::string result;
    bool operator==(const FieldNotTaken&) const = default;
};
std::vector<FieldNotTaken> FieldsNotTaken(const HistoryRecord& record);

// Whether the operation changed what the flowmeter keeps: its save was confirmed and a field
// it acknowledged (or read back) differs from before. A save not confirmed, or one that saved
// the settings the flowmeter already held, changed nothing to undo.
bool ChangedSaved(const HistoryRecord& record);

// The keys whose commands may have changed the flowmeter: acknowledged, or written and not
// answered (the settings read back, after a restore). A refused command changed nothing.
std::vector<std::string> KeysMaybeChanged(const HistoryRecord& record);

// What a restore read back, from the flowmeter that answered then: it becomes the record's
// flowmeter (its calibration date too) and "after". When its serial or model number is another than
// the record's, the settings before were another flowmeter's and are unknown for this one; an
// identity the read back did not get (empty) leaves the record's as it was.
void TakeReadBack(HistoryRecord& record, const std::string& serialNumber,
                  const std::string& modelNumber, const std::string& calibrationDate,
                  std::optional<Settings> after);

// "KEY OLD -> NEW"; a value that is empty or holds a space is quoted.
std::string ChangeText(const ChangedField& change);

// What the record changed, as the history's listing says it: the changes, led by what became
// of the save when it was not confirmed, then each field not taken ("KEY refused: ERR05").
std::string ChangesText(const HistoryRecord& record);

// How the changes are headed when the save did not make them last: "acknowledged, not saved"
// or "acknowledged, save not confirmed"; empty when it did.
std::string UnsavedHeading(const HistoryRecord& record);

// The records newest first (the file holds them oldest first), those of `serialFirst`, when
// given, before all others.
std::vector<HistoryRecord> NewestFirst(std::vector<HistoryRecord> records,
                                       const std::string& serialFirst = {});

}  // namespace zqv
