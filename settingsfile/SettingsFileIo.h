#pragma once

#include <QString>

#include <string>
#include <variant>

#include "settingsfile/SettingsFile.h"

namespace zqv {

// Reads and checks a settings file on disk, as ReadSettingsFile does. Only a regular file is
// read, and no more of it than a settings file may hold: a FIFO, a device or a huge file
// planted under the name is refused before any of it is parsed.
std::variant<SettingsRecord, SettingsFileError> LoadSettingsFile(const QString& path);

// Writes a settings file in place of `path`, whole or not at all (WriteWholeFile). Empty on
// success, else why it failed.
std::string SaveSettingsFile(const QString& path, const std::string& text);

}  // namespace zqv
