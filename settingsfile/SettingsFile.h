#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "settingsfile/SettingsRecord.h"

namespace zqv {

// A settings file as text: UTF-8 JSON, keys in a fixed order, one key a line, so that files
// diff well under version control.
std::string WriteSettingsFile(const SettingsRecord& record);

// Why a file was refused: one sentence naming the key and what it may hold.
struct SettingsFileError {
    std::string message;
};

// No settings file comes near this size; a larger one is refused before it is parsed.
inline constexpr std::size_t kMostSettingsFileBytes = 1024 * 1024;

// Reads and checks a whole file before anything may be sent: unknown keys, wrong types,
// names that are no item of their list, numbers outside what the instrument accepts, an
// air/oxygen mixture without its percentage, other format versions, a key given twice in one
// object and files larger than kMostSettingsFileBytes are refused.
std::variant<SettingsRecord, SettingsFileError> ReadSettingsFile(std::string_view bytes);

// Settings that come from elsewhere than a file (a history record's settings before a change),
// checked as a file's "settings" are: why they would be refused, or empty. A number field is
// checked by its digits, whatever their size; a value that is no whole number is refused as a
// file's text would be.
std::string CheckSettings(const std::map<std::string, std::string>& settings);

}  // namespace zqv
