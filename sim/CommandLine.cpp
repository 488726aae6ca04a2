/*
 * Cuts a received line into a command word and its argument, judges refusal entries against the
 * line, and reads integer arguments. The known words sit in two tables, queries and settings. The
 * split searches both and refusals rest on the split, so a word must be in a table to be
 * recognised at all.
 */
#include "sim/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"

namespace zqv::sim {
namespace {

constexpr std::string_view WithoutCarriageReturn(std::string_view wireText)
{
    return wireText.substr(0, wireText.find('\r'));
}

constexpr std::array kQueryWords = {
    WithoutCarriageReturn(query::kSampleRate),        WithoutCarriageReturn(query::kSerialNumber),
    WithoutCarriageReturn(query::kModelNumber),       WithoutCarriageReturn(query::kCalDate),
    WithoutCarriageReturn(query::kDisplayUpdateRate), WithoutCarriageReturn(query::kAnalogSpan),
    WithoutCarriageReturn(query::kAnalogZero),        WithoutCarriageReturn(query::kUnitsBasis),
    WithoutCarriageReturn(query::kUnitsScale),        WithoutCarriageReturn(query::kGas),
    WithoutCarriageReturn(query::kScrollMode),
};

constexpr std::array<std::string_view, 11> kSettingWords = {
    "SSR",
    "SUR",
    "SAS",
    "SAZ",
    WithoutCarriageReturn(command::kStandardBasis),
    WithoutCarriageReturn(command::kVolumetricBasis),
    "SDU",
    "SG",
    "SDM",
    WithoutCarriageReturn(command::kSave),
    WithoutCarriageReturn(command::kDefault),
};

}  // namespace

// The word is a view into the tables and the argument a view into the caller's text, so that text
// must outlive the result.
std::optional<CommandLine> SplitCommandLine(std::string_view line)
{
    std::string_view best;
    auto consider = [&](std::string_view word) {
        if (line.starts_with(word) && word.size() > best.size()) best = word;
    };
    std::ranges::for_each(kQueryWords, consider);
    std::ranges::for_each(kSettingWords, consider);
    if (best.empty()) return std::nullopt;
    return CommandLine{best, line.substr(best.size())};
}

bool IsQueryWord(std::string_view word)
{
    return std::ranges::find(kQueryWords, word) != kQueryWords.end();
}

bool RefusalCovers(std::string_view entry, std::string_view line)
{
    const auto command = SplitCommandLine(line);
    // For the line "SG0" the word is "SG": the entry "SG" covers it, but "S" does not, since it
    // lacks the whole word.
    return command && line.starts_with(entry) && entry.starts_with(command->word);
}

std::optional<long long> ParseIntegerArgument(std::string_view argument)
{
    long long value = 0;
    const char* first = argument.data();
    const char* last = argument.data() + argument.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // Tested before overflow: from_chars runs to the end of the digits even when the value is too
    // big, so a long number with a stray letter is still malformed, not out of range.
    if (end != last || argument.empty()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        return argument.front() == '-' ? std::numeric_limits<long long>::min()
                                       : std::numeric_limits<long long>::max();
    }
    if (error != std::errc{}) return std::nullopt;
    return value;
}

}  // namespace zqv::sim
