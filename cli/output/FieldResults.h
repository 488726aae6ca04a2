#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/WatchedLine.h"
#include "settingsfile/SettingsRecord.h"

namespace zqv::cli {

// What became of one field in one operation, worst last: a field whose commands met several
// fates is reported by the worst.
enum class FieldResult { Read, Sent, NotSent, NoAnswer, Refused };

struct FieldReport {
    std::string key;
    FieldResult result = FieldResult::NotSent;
    std::string reason;  // for Refused and NotSent
};
using FieldReports = std::vector<FieldReport>;

// The word for a result, as the text and the JSON give it.
std::string_view ResultName(FieldResult result);

// The fields a read asks for, identity first, each with what its query came to. The scroll
// mode counts only for a flowmeter that has scroll modes. A field whose query never went out
// (the line went silent or was lost first) is NotSent with `notAskedReason`.
FieldReports ReadResults(const std::vector<Exchange>& exchanges, bool hasScrollModes,
                         std::string_view notAskedReason);
// The same for the identity's fields alone.
FieldReports IdentityResults(const std::vector<Exchange>& exchanges,
                             std::string_view notAskedReason);

// The settings a send's commands carried, in the order of a settings file, with the file's
// fields that no command carried: those are NotSent, as not applicable to a flowmeter without
// scroll modes, or else with `notSentReason`.
FieldReports SendResults(const std::vector<Exchange>& exchanges, const SettingsRecord& file,
                         bool hasScrollModes, std::string_view notSentReason);

}  // namespace zqv::cli
