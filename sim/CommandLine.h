#pragma once

#include <optional>
#include <string_view>

namespace zqv::sim {

// A command line as the instrument reads it: a known command word, then its argument.
struct CommandLine {
    std::string_view word;      // e.g. "SSR", "SG", "RUR"
    std::string_view argument;  // what follows the word, e.g. "0250", "M35", ""
};

// Splits a line at the longest known command word it begins with ("RUR" before "RU";
// "SGM35" is the gas command "SG" with the argument "M35"). Nothing for an unknown word.
std::optional<CommandLine> SplitCommandLine(std::string_view line);

// True for the command words of the queries, which take no argument.
bool IsQueryWord(std::string_view word);

// A refusal entry covers a line when the line begins with the entry and the entry begins
// with the line's command word: "SG" covers every gas command, "SDU1" covers SDU1 but not
// SDU0, "RU" covers RU but not RUR. A line with no known word is covered by no entry.
bool RefusalCovers(std::string_view entry, std::string_view line);

// An argument of the form [-]digits, as the program prints it; nothing when it has another
// form (empty, "+5", " 5", "5x"). Values beyond the range of long long saturate, so that
// they are out of every range rather than malformed.
std::optional<long long> ParseIntegerArgument(std::string_view argument);

}  // namespace zqv::sim
