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

QJsonObject RecordToJson(const HistoryRecord& record);
// Whether a line's object is a record: it has a time and an operation, and each key that
// RecordFromJson knows holds the type of value it takes. `{}` or `{"time": 5}` is not one.
bool IsHistoryRecord(const QJsonObject& object);
// Keys it does not know are ignored, and missing ones left empty: the file is ours, but a
// record of a later version must still list.
HistoryRecord RecordFromJson(const QJsonObject& object);

// Whether the operation may have changed what the flowmeter keeps: its save was acknowledged
// or went unconfirmed.
bool MayHaveChangedSaved(const HistoryRecord& record);

// A field the operation set to another value than it held before; `from` is "?" when the
// settings before are unknown.
struct ChangedField {
    std::string key;
    std::string from;
    std::string to;
    bool operator==(const ChangedField&) const = default;
};
// The settings sent, or read back after a restore, that differ from the ones before, in the
// settings files' order.
std::vector<ChangedField> ChangedFields(const HistoryRecord& record);

// "KEY OLD -> NEW"; a value that is empty or holds a space is quoted.
std::string ChangeText(const ChangedField& change);

// The records newest first (the file holds them oldest first), those of `serialFirst`, when
// given, before all others.
std::vector<HistoryRecord> NewestFirst(std::vector<HistoryRecord> records,
                                       const std::string& serialFirst = {});

}  // namespace zqv
