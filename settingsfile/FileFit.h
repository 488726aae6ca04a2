#pragma once

#include <string>

#include "settingsfile/SettingsRecord.h"

namespace zqv {

// Why the flowmeter that a read found cannot take the file's settings; empty when it can. A
// file read from a flowmeter of the other series (58xx, 59xx), settings it does not offer
// (scroll modes, cm3/min units) and an air/oxygen mixture anywhere but on a 58xx are all
// turned away before anything is sent.
std::string FileMismatch(const SettingsRecord& file, const SettingsRecord& flowmeter,
                         bool hasScrollModes, bool offersCm3Units);

}  // namespace zqv
