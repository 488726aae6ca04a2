#pragma once

#include <map>
#include <string>
#include <variant>

#include "settingsfile/SettingsRecord.h"

namespace zqv::cli {

// A folder of settings files as `zqv read -o FOLDER` writes them, one per flowmeter, found by
// the serial number each file holds (not by its name, which a person may have changed).
struct ApprovedFile {
    std::string path;
    SettingsRecord record;
};
using ApprovedFiles = std::map<std::string, ApprovedFile>;  // by serial number

// Every *.json file in the folder, each checked as apply checks a file. Files that name no
// serial number cannot belong to a flowmeter and are left out. The files, or why the folder
// cannot be used: it cannot be read, a file in it is no settings file, or two files hold one
// serial number (both named, so that the person can remove the one that is wrong).
std::variant<ApprovedFiles, std::string> LoadApprovedFiles(const std::string& folder);

}  // namespace zqv::cli
