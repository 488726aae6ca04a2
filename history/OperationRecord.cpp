/*
 * Fills in a history record's account of an operation from the list of commands it tried to write.
 * DescribeCommands ties each command to its settings field, keeps the worst result for each field,
 * and from that derives which of the form's settings were sent and what the record says of the
 * save. WroteSettings is a separate, quicker question to the same list: whether anything but the
 * opening 2 ms rate went out before a cancel.
 */
#include "history/OperationRecord.h"

#include <algorithm>

#include "protocol/SettingCommands.h"
#include "settingsfile/SettingsRecord.h"

namespace zqv {
namespace {

// Worst last: a field whose commands met several fates is described by the worst.
int Rank(const WrittenCommand& command)
{
    // Asked before the result, which a lost line overrides; it ranks with a cancelled command, as
    // neither counts as written.
    if (command.lineLost) return 1;
    switch (command.result) {
    case CommandResult::Acknowledged: return 0;
    case CommandResult::Cancelled: return 1;
    case CommandResult::CancelledWaiting: return 2;
    case CommandResult::NotAcknowledged: return 3;
    case CommandResult::Refused: return 4;
    }
    return 0;
}

// A command that got no answer counts as written: it went out and may have taken effect.
bool Written(const WrittenCommand& command)
{
    return command.result != CommandResult::Cancelled && !command.lineLost;
}

// Other code compares these words: ChangedFields looks for exactly kAcknowledged, and
// KeysMaybeChanged for a text that starts with "refused".
std::string Described(const WrittenCommand& command)
{
    if (command.lineLost) return "not sent: the line was lost";
    switch (command.result) {
    case CommandResult::Acknowledged: return "acknowledged";
    case CommandResult::Cancelled: return "not sent: cancelled";
    case CommandResult::CancelledWaiting: return "no answer: cancelled while awaited";
    case CommandResult::NotAcknowledged: return "no answer";
    case CommandResult::Refused: return "refused: " + command.errorLine;
    }
    return {};
}

// The 2 ms rate set first, and the rate put back: neither is a setting of the user's. The
// form's own rate is told from the one put back by its value.
bool IsTemporaryRate(const std::vector<WrittenCommand>& commands, std::size_t index,
                     std::string_view askedRateCommand)
{
    const WrittenCommand& command = commands[index];
    if (command.afterCancel) return true;
    if (!command.command.starts_with("SSR")) return false;
    // The list holds commands without their carriage return and the constants have it, so it is
    // added for the comparison.
    if (index == 0 && command.command + '\r' == command::kSampleRate2ms) return true;
    // With no rate asked for, the asked command is empty and every SSR command counts as
    // temporary.
    return command.command != askedRateCommand;
}

}  // namespace

bool WroteSettings(const std::vector<WrittenCommand>& commands)
{
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const WrittenCommand& command = commands[i];
        if (!Written(command) || command.afterCancel) continue;
        const bool fastRate = i == 0 && command.command + '\r' == command::kSampleRate2ms;
        if (!fastRate) return true;
    }
    return false;
}

void DescribeCommands(HistoryRecord& record, const std::vector<WrittenCommand>& commands,
                      const FormTexts* asked, SavedSettings saved, std::string_view endedBecause)
{
    const Settings askedSettings = asked ? SettingsOfForm(*asked) : Settings();
    std::string askedRate;
    if (const auto it = askedSettings.find(key::kSampleRate); it != askedSettings.end())
        askedRate = SampleRateCommand(std::stoi(it->second));
    if (!askedRate.empty()) askedRate.pop_back();  // the carriage return

    std::map<std::string, const WrittenCommand*> worst;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const WrittenCommand& command = commands[i];
        // Comes before the filter below, so "commands" shows the temporary rates as well, though
        // they make no entry in "fields".
        if (Written(command)) record.commands.push_back(command.command);
        const std::string_view field = SettingKeyOfCommand(command.command);
        if (field.empty() || IsTemporaryRate(commands, i, askedRate)) continue;
        const WrittenCommand*& kept = worst[std::string(field)];
        // A new entry starts as null and takes the first command; after that only a strictly worse
        // one replaces it. Acknowledged (0), refused (4), no answer (3) ends as refused.
        if (!kept || Rank(command) > Rank(*kept)) kept = &command;
    }
    for (const auto& [field, command] : worst) {
        record.fields[field] = Described(*command);
        if (!Written(*command)) continue;
        // The field's own value, and a percentage or a scroll rate its command carried.
        for (const auto& [key, value] : askedSettings)
            if (CarrierKeyOf(key) == field) record.sent[key] = value;
    }
    // Settings the operation never got to have no command in the list; they get the reason it
    // ended, and results already there stay.
    if (!endedBecause.empty()) {
        for (const auto& [key, value] : askedSettings) {
            const std::string carrier(CarrierKeyOf(key));
            if (!record.fields.contains(carrier))
                record.fields[carrier] = "not sent: " + std::string(endedBecause);
        }
    }
    // Searched from the end, so the last save decides.
    const auto save = std::find_if(commands.rbegin(), commands.rend(), [](const auto& command) {
        return command.command + '\r' == command::kSave;
    });
    const bool saveWritten = save != commands.rend() && Written(*save);
    // A save can only be unconfirmed if it was written; otherwise nothing was saved. The parameter
    // `saved` does not hide the namespace here, since a name before `::` is looked up among
    // namespaces and types only.
    record.saved = saved == SavedSettings::NotConfirmed && !saveWritten ? saved::kNotChanged
                                                                        : SavedWord(saved);
}

std::string_view SavedWord(SavedSettings saved)
{
    switch (saved) {
    case SavedSettings::Saved: return saved::kSaved;
    case SavedSettings::NotConfirmed: return saved::kNotConfirmed;
    case SavedSettings::NotChanged: return saved::kNotChanged;
    }
    return saved::kNotChanged;
}

Settings SettingsOfForm(const FormTexts& form)
{
    return RecordFromForm(form, {}).settings;
}

}  // namespace zqv
