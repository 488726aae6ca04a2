#pragma once

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/FormTexts.h"

namespace zqv {

// The format tag of the settings files this program writes and reads.
inline constexpr std::string_view kSettingsFormat = "zqvsetup/1";

// One flowmeter's set-up as a settings file holds it. Values are the form's own texts (list
// items exactly as the lists show them, numbers in decimal), keyed by the file's names; a
// field that was not read, or that a file leaves out, has no entry.
struct SettingsRecord {
    std::string readAt;                            // ISO 8601, UTC; empty: not given
    std::map<std::string, std::string> flowmeter;  // serial_number, model_number, calibration_date
    std::map<std::string, std::string> settings;   // gas, o2_percent, ... (kSettingFields)
    bool operator==(const SettingsRecord&) const = default;

    // The identity value under the key; empty when the record has none.
    std::string Identity(const std::string& key) const
    {
        const auto it = flowmeter.find(key);
        return it == flowmeter.end() ? std::string() : it->second;
    }
};

// The keys of the "settings" object that code other than the table below names on its own:
// the fields that only mean something together, and the units some flowmeters lack.
namespace key {
inline constexpr char kGas[] = "gas";
inline constexpr char kO2Percent[] = "o2_percent";
inline constexpr char kFlowUnits[] = "flow_units";
inline constexpr char kScrollMode[] = "scroll_mode";
inline constexpr char kScrollRate[] = "scroll_rate";
inline constexpr char kSampleRate[] = "sample_rate";
}  // namespace key

// A field of the "settings" object: its key, the form text it stands for, and what it may
// hold: one of a list's items, or an integer in a range.
struct SettingField {
    std::string_view key;
    std::string FormTexts::*text;
    std::span<const std::string_view> names;  // empty for a number
    int min = 0;
    int max = 0;  // kNoUpperBound: limited by the instrument alone
};
inline constexpr int kNoUpperBound = 0x7fffffff;

// In the order the file writes them.
std::span<const SettingField> SettingFields();

// The key of the setting a setting command sets, told by the command's first letters ("SG1":
// gas, "SSR0250": sample_rate); empty for any other command. A percentage and a scroll rate
// go out in the command of their list, which names the list's key.
std::string_view SettingKeyOfCommand(std::string_view command);

// The key whose command carries this key's value: gas for o2_percent, scroll_mode for
// scroll_rate, the key itself for every other.
std::string_view CarrierKeyOf(std::string_view key);

// The identity fields: key and the label caption that the form puts before the value (with
// a carriage return between them after a Read).
struct IdentityField {
    std::string_view key;
    std::string FormTexts::*text;
    std::string_view caption;
};
std::span<const IdentityField> IdentityFields();

// What a form that a Read filled holds, as a record: captions dropped, list texts that are
// no item (empty, "Unavailable") and number texts that are no plain integer left out.
SettingsRecord RecordFromForm(const FormTexts& form, std::string readAt);

// A time as the files give it, in UTC to the second: 2026-12-16T05:40:12Z.
std::string UtcTime(std::chrono::system_clock::time_point time);

// Puts the record's settings into the form's texts; fields the record leaves out keep theirs.
void PutSettingsIntoForm(const SettingsRecord& record, FormTexts& form);

// Why a flowmeter that a Read found with or without scroll modes and cm3/min units cannot
// take these settings; empty when it can.
std::string MismatchWithFlowmeter(const SettingsRecord& record, bool hasScrollModes,
                                  bool offersCm3Units);

// One field that differs between a flowmeter and a file.
struct FieldDifference {
    std::string key;
    std::string flowmeter;  // empty: the flowmeter gave no value
    std::string file;
};
// The settings the file holds that the flowmeter's record does not hold alike, in file order.
std::vector<FieldDifference> DifferencesFromFile(const SettingsRecord& flowmeter,
                                                 const SettingsRecord& file);

}  // namespace zqv
