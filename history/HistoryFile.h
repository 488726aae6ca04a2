#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryRecord.h"

namespace zqv {

// Where the history is kept: $XDG_STATE_HOME/ZQV/history.jsonl, by default
// ~/.local/state/ZQV/history.jsonl; on Windows the user's local application-data folder.
QString HistoryPath();

// Past this size the file is renamed with a ".1" suffix, replacing an older one, before the
// next record is appended.
inline constexpr std::uint64_t kHistoryRotateBytes = 10 * 1024 * 1024;

// Appends the record as one line, whole, under an advisory lock that every writer takes, and
// flushes it to disk before returning. The folders are made as needed and a new file is the
// user's alone (mode 0600). Empty on success, else why it failed, naming the file.
// `written`, when given, gets the line's link and hash (HistoryChain.h) once it is appended.
std::string AppendRecord(const QString& path, const HistoryRecord& record,
                         std::uint64_t rotateBytes = kHistoryRotateBytes,
                         HistoryRecord::Link* written = nullptr);

// Said once by an operation whose record could not be appended, with the reason under it.
inline constexpr char kNotRecorded[] = "The change was made but not recorded in the history.";

// The platform's part: appends the line that `line` makes, given the last line already there
// (HistoryChain.h: of the older generation when the file is new), as described above.
using LineAfter = std::function<std::string(std::string_view lastLine)>;
std::string AppendLine(const QString& path, const LineAfter& line, std::uint64_t rotateBytes);
// And the account this process runs as; empty when the system does not say.
std::string AccountName();

// The history, oldest first: the rotated generation, then the file. A missing file holds no
// records; a line that is not a record (a crash, a hand edit) is skipped with a warning.
struct HistoryContents {
    std::vector<HistoryRecord> records;
    std::vector<std::string> warnings;
};
HistoryContents ReadHistory(const QString& path);

// A record of this program, this user and this computer, timed now.
HistoryRecord NewRecord(std::string program, std::string operation);

}  // namespace zqv
