#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The history's lines are linked: each record names, in "previous", the SHA-256 of the line
// before it, so that a line changed, removed or put in between afterwards breaks a link that
// `zqv history --verify` finds. Anyone who may write the file can still write a whole new
// chain: the links show a change, they do not prevent one.
namespace zqv {

// What the first record of a history names: there is no line before it.
inline constexpr char kChainStart[] =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The SHA-256 of one line, without its line feed, in lowercase hex.
std::string LineHash(std::string_view line);

// The link a record appended after `lastLine` carries: that line's hash, or the start value
// when there is no line before it.
std::string LinkAfter(std::string_view lastLine);

// The last line of a file of `size` bytes that is not blank, without its line feed, read
// backwards by `readAt(offset, count)`; empty when there is none or a read fails.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t count)>;
std::string LastLine(std::uint64_t size, const ReadAt& readAt);
// The same of a file by its name; empty when it cannot be read.
std::string LastLineOfFile(const QString& path);

// What a walk along the links of both generations found.
struct ChainCheck {
    // "FILE:N: does not follow line M: ...", for the first link that does not hold; empty
    // when every one does.
    std::string broken;
    // Records from before the lines were linked; they do not fail the check.
    int notLinked = 0;
    int linked = 0;
};
ChainCheck VerifyChain(const QString& path);

inline constexpr char kChangedAfterWritten[] = "the history was changed after it was written";

}  // namespace zqv
