#pragma once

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

// Reads and checks a whole file before anything may be sent: unknown keys, wrong types,
// names that are no item of their list, numbers outside what the instrument accepts, an
// air/oxygen mixture without its percentage, and other format versions are refused.
std::variant<SettingsRecord, SettingsFileError> ReadSettingsFile(std::string_view bytes);

}  // namespace zqv
