#include "cli/output/FieldResults.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"

namespace zqv::cli {
namespace {

using Member = std::string FormTexts::*;

// The query that reads each field, the identity's first. The units scale is left out: only
// flowmeters with cm3/min units answer it, and the units basis already tells whether the units were
// read.
constexpr std::array<std::pair<std::string_view, Member>, 10> kReadQueries{{
    {query::kSerialNumber, &FormTexts::m_serialNumber},
    {query::kModelNumber, &FormTexts::m_modelNumber},
    {query::kCalDate, &FormTexts::m_calDate},
    {query::kSampleRate, &FormTexts::m_sampleRate},
    {query::kDisplayUpdateRate, &FormTexts::m_displayUpdateRate},
    {query::kAnalogSpan, &FormTexts::m_analogSpan},
    {query::kAnalogZero, &FormTexts::m_analogZero},
    {query::kUnitsBasis, &FormTexts::m_flowUnits},
    {query::kGas, &FormTexts::m_gas},
    {query::kScrollMode, &FormTexts::m_scrollMode},
}};

std::string KeyOf(Member member)
{
    for (const IdentityField& field : IdentityFields())
        if (field.text == member) return std::string(field.key);
    for (const SettingField& field : SettingFields())
        if (field.text == member) return std::string(field.key);
    return {};
}

FieldResult FromReply(Reply reply, FieldResult answered)
{
    switch (reply) {
    case Reply::Answered: return answered;
    case Reply::Refused: return FieldResult::Refused;
    case Reply::NoAnswer: return FieldResult::NoAnswer;
    case Reply::NotSent: break;
    }
    return FieldResult::NotSent;
}

// The worst result so far for the key, which is added when new.
void Merge(FieldReports& reports, std::string key, FieldResult result, std::string_view reason)
{
    auto it = std::find_if(reports.begin(), reports.end(),
                           [&](const FieldReport& report) { return report.key == key; });
    if (it == reports.end()) {
        reports.push_back({std::move(key), result, std::string(reason)});
    } else if (result > it->result) {
        it->result = result;
        it->reason = reason;
    }
}

std::string RefusedReason(const Exchange& exchange)
{
    return "the flowmeter answered " + ShownErrorLine(exchange.errorLine);
}
const char* const kNotApplicable = "not applicable to this model";

}  // namespace

std::string_view ResultName(FieldResult result)
{
    switch (result) {
    case FieldResult::Read: return "read";
    case FieldResult::Sent: return "sent";
    case FieldResult::NotSent: return "not sent";
    case FieldResult::NoAnswer: return "no answer";
    case FieldResult::Refused: return "refused";
    }
    return {};
}

namespace {

// The fields of the first `count` queries of a read, the scroll mode only where there is one.
FieldReports QueryResults(const std::vector<Exchange>& exchanges, std::size_t count,
                          bool hasScrollModes, std::string_view notAskedReason)
{
    FieldReports reports;
    for (const auto& [query, member] : std::span(kReadQueries).first(count)) {
        if (member == &FormTexts::m_scrollMode && !hasScrollModes) continue;
        const auto asked = std::find_if(exchanges.begin(), exchanges.end(),
                                        [&](const Exchange& e) { return e.command == query; });
        // A query never written (the read ended before it, or it was kept back once the line
        // went silent or was lost) is not sent, with why; only one written has no answer.
        const FieldResult result = asked == exchanges.end()
                                       ? FieldResult::NotSent
                                       : FromReply(asked->reply, FieldResult::Read);
        reports.push_back({KeyOf(member), result,
                           result == FieldResult::Refused   ? RefusedReason(*asked)
                           : result == FieldResult::NotSent ? std::string(notAskedReason)
                                                            : std::string()});
    }
    return reports;
}

}  // namespace

FieldReports ReadResults(const std::vector<Exchange>& exchanges, bool hasScrollModes,
                         std::string_view notAskedReason)
{
    return QueryResults(exchanges, kReadQueries.size(), hasScrollModes, notAskedReason);
}

FieldReports IdentityResults(const std::vector<Exchange>& exchanges,
                             std::string_view notAskedReason)
{
    return QueryResults(exchanges, IdentityFields().size(), false, notAskedReason);
}

FieldReports SendResults(const std::vector<Exchange>& exchanges, const SettingsRecord& file,
                         bool hasScrollModes, std::string_view notSentReason)
{
    FieldReports found;
    // The first rate command is the 2 ms of the exchanges; the form's rate comes once the
    // other settings have gone, and any after it puts the rate found back.
    bool otherSettingSent = false;
    bool rateSent = false;
    for (const Exchange& exchange : exchanges) {
        if (exchange.afterCancel) continue;  // the rate found, not the form's
        std::string_view key = SettingKeyOfCommand(exchange.command);
        if (key == key::kSampleRate) {
            if (!otherSettingSent || rateSent) continue;
            rateSent = true;
        } else if (!key.empty()) {
            otherSettingSent = true;
        } else {
            continue;
        }
        const FieldResult result = FromReply(exchange.reply, FieldResult::Sent);
        Merge(found, std::string(key), result,
              result == FieldResult::Refused   ? RefusedReason(exchange)
              : result == FieldResult::NotSent ? notSentReason
                                               : "");
    }
    FieldReports reports;
    for (const SettingField& field : SettingFields()) {
        const std::string name(field.key);
        // A percentage and a scroll rate go out in the command of their list, and are told
        // only for a file that holds them.
        const std::string carrier(CarrierKeyOf(name));
        if (carrier != name && !file.settings.contains(name)) continue;
        const auto sent = std::find_if(found.begin(), found.end(),
                                       [&](const FieldReport& r) { return r.key == carrier; });
        if (sent != found.end()) {
            reports.push_back({name, sent->result, sent->reason});
        } else if (file.settings.contains(name)) {
            const bool scroll = carrier == key::kScrollMode;
            reports.push_back(
                {name, FieldResult::NotSent,
                 std::string(scroll && !hasScrollModes ? kNotApplicable : notSentReason)});
        }
    }
    return reports;
}

}  // namespace zqv::cli
