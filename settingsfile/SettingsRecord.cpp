/*
 * Moves settings between the setup form and a SettingsRecord and compares records, driven by two
 * tables that tie a file key to a form field. RecordFromForm brings the form's texts into a plain
 * form and leaves out what it cannot use, so an absent key means that there is no usable value;
 * the comparisons and PutSettingsIntoForm pass over such keys. The table order is also the order
 * in which SettingFields and IdentityFields hand the rows to their callers. Two small lookups link
 * instrument commands to keys, and dependent keys to the setting that carries them.
 */
#include "settingsfile/SettingsRecord.h"

#include <QDateTime>

#include <array>
#include <charconv>

#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "protocol/VocabularyCodes.h"
#include "setup/FormMessages.h"

namespace zqv {
namespace {

// The ranges are those the instrument accepts; the analog span's top is each flowmeter's own
// full scale, which only the instrument knows.
constexpr std::array kSettings{
    SettingField{key::kGas, &FormTexts::m_gas, kGasNames},
    SettingField{key::kO2Percent, &FormTexts::m_o2Percent, {}, kMinO2Percent, kMaxO2Percent},
    SettingField{key::kSampleRate, &FormTexts::m_sampleRate, {}, 1, 1000},
    SettingField{key::kFlowUnits, &FormTexts::m_flowUnits, kFlowUnitsNames},
    SettingField{"analog_span", &FormTexts::m_analogSpan, {}, 1, kNoUpperBound},
    SettingField{"analog_zero", &FormTexts::m_analogZero, {}, -100, 100},
    SettingField{"display_update_rate", &FormTexts::m_displayUpdateRate, {}, 50, 5000},
    SettingField{key::kScrollMode, &FormTexts::m_scrollMode, kScrollModeNames},
    SettingField{key::kScrollRate, &FormTexts::m_scrollRate, {}, 1, 9},
};

// Each caption must match what the form shows before the value, as RecordFromForm strips it by
// this text.
constexpr std::array kIdentity{
    IdentityField{"serial_number", &FormTexts::m_serialNumber, text::kSerialNumberCaption},
    IdentityField{"model_number", &FormTexts::m_modelNumber, text::kModelNumberCaption},
    IdentityField{"calibration_date", &FormTexts::m_calDate, text::kCalDateCaption},
};

// The text as a plain decimal integer ("0250" gives "250"); empty when it is not one.
std::string PlainInteger(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so `stop` must reach the end: "12x"
    // gives an empty result, as does a number too large for an int.
    if (text.empty() || error != std::errc() || stop != end) return {};
    return std::to_string(value);
}

bool IsItem(std::span<const std::string_view> names, const std::string& text)
{
    return IndexOfName(text, names) < names.size();
}

// The pointer leads into `fields` and is good for as long as that entry stays in the map; null
// means the key is absent.
const std::string* Find(const std::map<std::string, std::string>& fields, std::string_view key)
{
    const auto it = fields.find(std::string(key));
    return it == fields.end() ? nullptr : &it->second;
}

}  // namespace

std::span<const SettingField> SettingFields()
{
    return kSettings;
}

std::string_view SettingKeyOfCommand(std::string_view command)
{
    // No prefix here begins another, so their order does not affect the match. Three commands
    // share the flow units key.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kPrefixes{{
        {"SSR", key::kSampleRate},
        {"SUR", "display_update_rate"},
        {"SAS", "analog_span"},
        {"SAZ", "analog_zero"},
        {"SUS", key::kFlowUnits},
        {"SUV", key::kFlowUnits},
        {"SDU", key::kFlowUnits},
        {"SG", key::kGas},
        {"SDM", key::kScrollMode},
    }};
    for (const auto& [prefix, key] : kPrefixes)
        if (command.starts_with(prefix)) return key;
    return {};
}

// The oxygen percentage and the scroll rate have no command prefix above; they map to the gas and
// the scroll mode, and other keys map to themselves.
std::string_view CarrierKeyOf(std::string_view key)
{
    if (key == key::kO2Percent) return key::kGas;
    if (key == key::kScrollRate) return key::kScrollMode;
    return key;
}
std::span<const IdentityField> IdentityFields()
{
    return kIdentity;
}

SettingsRecord RecordFromForm(const FormTexts& form, std::string readAt)
{
    SettingsRecord record;
    record.readAt = std::move(readAt);
    for (const IdentityField& field : kIdentity) {
        // Trims a view, so the form's own text stays as it is: a caption, '\r' and a value leave
        // just the value.
        std::string_view text = form.*field.text;
        // A Read puts the value on the line below the caption; the caption alone, as the
        // window starts, holds no value.
        if (text.starts_with(field.caption)) text.remove_prefix(field.caption.size());
        if (text.starts_with('\r')) text.remove_prefix(1);
        if (!text.empty()) record.flowmeter[std::string(field.key)] = std::string(text);
    }
    for (const SettingField& field : kSettings) {
        const std::string& text = form.*field.text;
        // A text that is no integer, or no item of its list, is left out without an error. Ranges
        // are not tested here.
        const std::string value = field.names.empty()         ? PlainInteger(text)
                                  : IsItem(field.names, text) ? text
                                                              : "";
        if (!value.empty()) record.settings[std::string(field.key)] = value;
    }
    return record;
}

std::string UtcTime(std::chrono::system_clock::time_point time)
{
    // Drops fractions of a second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch());
    return QDateTime::fromSecsSinceEpoch(seconds.count(), Qt::UTC)
        .toString(Qt::ISODate)
        .toStdString();
}

void PutSettingsIntoForm(const SettingsRecord& record, FormTexts& form)
{
    // Form fields for which the record has no value keep their text, and identity fields are not
    // touched.
    for (const SettingField& field : kSettings) {
        if (const std::string* value = Find(record.settings, field.key)) form.*field.text = *value;
    }
}

// Covers what depends on the flowmeter at hand, which the file's own checks cannot know. Empty
// when nothing conflicts; otherwise the first conflict, scroll settings before units.
std::string MismatchWithFlowmeter(const SettingsRecord& record, bool hasScrollModes,
                                  bool offersCm3Units)
{
    if (!hasScrollModes) {
        for (std::string_view name : {key::kScrollMode, key::kScrollRate}) {
            if (Find(record.settings, name))
                return std::string(name) + ": this flowmeter has no display scroll modes";
        }
    }
    const std::string* units = Find(record.settings, key::kFlowUnits);
    if (!offersCm3Units && units && (*units == kStandardCm3 || *units == kVolumetricCm3))
        return "flow_units: this flowmeter does not offer \"" + *units + "\"";
    return {};
}

std::vector<FieldDifference> DifferencesFromFile(const SettingsRecord& flowmeter,
                                                 const SettingsRecord& file)
{
    std::vector<FieldDifference> differences;
    for (const SettingField& field : kSettings) {
        const std::string* wanted = Find(file.settings, field.key);
        // A setting the file leaves out is no difference, whatever the flowmeter holds.
        if (!wanted) continue;
        const std::string* found = Find(flowmeter.settings, field.key);
        // Comparing texts is enough because RecordFromForm and the file reader both store integers
        // in plain decimal: "0250" on the form is already "250". A value absent from the
        // flowmeter's record is reported as an empty text.
        if (!found || *found != *wanted)
            differences.push_back(
                {std::string(field.key), found ? *found : std::string(), *wanted});
    }
    return differences;
}

}  // namespace zqv
