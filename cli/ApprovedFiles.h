#pragma once

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "settingsfile/SettingsRecord.h"

namespace zqv::cli {

// The name `zqv read -o FOLDER` gives a flowmeter's file: its serial number, letters, digits,
// dot, dash and underscore kept and the rest made underscores; the port's name when there is
// no serial number. With `withPort`, the port's name goes after the serial number
// (/dev/ttyUSB0 gives 59-777_dev_ttyUSB0.json).
QString ApprovedFileName(const std::string& serial, const std::string& port, bool withPort);

// The names of one run's files, one for each flowmeter (serial number, port), each its own:
// flowmeters whose files would have one name (the same serial number, or ones that differ
// only in what a name cannot hold, such as "59 42" and "59_42", or only in case, which some
// file systems ignore) get their port's name after it.
std::vector<QString> ApprovedFileNames(
    const std::vector<std::pair<std::string, std::string>>& flowmeters);

// A folder of settings files as `zqv read -o FOLDER` writes them, one per flowmeter, found by
// the serial number each file holds (not by its name, which a person may have changed).
struct ApprovedFile {
    std::string path;
    SettingsRecord record;
};
using ApprovedFiles = std::multimap<std::string, ApprovedFile>;  // by serial number

// Every *.json file in the folder, each checked as apply checks a file. Files that name no
// serial number cannot belong to a flowmeter and are left out. Several files may hold one
// serial number when they can be told apart as FindApprovedFile does: by the model number,
// or by the port their name ends in. The files, or why the folder cannot be used: it cannot
// be read, a file in it is no settings file, or two files for one serial and model number
// cannot be told apart (both named, so that the person can remove the one that is wrong).
std::variant<ApprovedFiles, std::string> LoadApprovedFiles(const std::string& folder);

// The file of the flowmeter with this serial and model number on `port`: the one file that
// holds its serial number; of several, the one that also holds its model number; of several
// such, the one named for its port. Null when there is none, with why in `why`.
const ApprovedFile* FindApprovedFile(const ApprovedFiles& files, const std::string& serial,
                                     const std::string& model, const std::string& port,
                                     std::string& why);

}  // namespace zqv::cli
