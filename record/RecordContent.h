#pragma once

#include <string>
#include <vector>

#include "history/HistoryRecord.h"

namespace zqv {

// One setting of the record's table: what the flowmeter held before the change, what it
// holds after it as far as it said so, and what became of the field's commands.
struct RecordRow {
    std::string key;
    std::string caption;
    std::string asFound;  // kUnknownValue when nobody read it
    std::string asLeft;   // kUnknownValue when the flowmeter did not say
    std::string result;
    bool changed = false;
    bool operator==(const RecordRow&) const = default;
};

inline constexpr char kUnknownValue[] = "unknown";

// Every setting either side of the change names, in the settings files' order. "As left" is
// what the flowmeter acknowledged (or read back after restoring its defaults), never a value
// that was only asked: a refused field or one never sent keeps its value as found, and one
// that went unanswered is unknown.
std::vector<RecordRow> RecordRows(const HistoryRecord& record);

// The record's unique identifier: the first 12 hex digits of its history line's SHA-256.
std::string RecordIdentifier(const HistoryRecord& record);

// The operation as the record names it: "Send", "Restore defaults", "zqv apply", ...
std::string OperationWords(const std::string& operation);

// The change's time, in this computer's zone, as ISO 8601 with the zone's offset.
std::string LocalTimeWithZone(const std::string& utcTime);

}  // namespace zqv
