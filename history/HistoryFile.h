#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryRecord.h"

namespace zqv {

// Where the history is kept: $XDG_STATE_HOME/ZQV/history.jsonl, by default
// ~/.local/state/ZQV/history.jsonl (without HOME, the account's home folder); on Windows the
// user's local application-data folder.
QString HistoryPath();

// Past this size the file is renamed with a ".1" suffix, replacing an older one, before the
// next record is appended.
inline constexpr std::uint64_t kHistoryRotateBytes = 10 * 1024 * 1024;

// Appends the record as one line, whole, under an advisory lock that every writer takes, and
// flushes it to disk before returning; an append that fails takes back what it wrote, and one
// that finds the file ending in a fragment (a writer killed half-way) ends that line first.
// The folders are made as needed and a new file is the user's alone (mode 0600); a folder or
// file of another account, one others may write to, or a link is refused. Empty on success,
// else why it failed, naming the file. `written`, when given, gets the line's link and hash
// (HistoryChain.h) once it is appended.
std::string AppendRecord(const QString& path, const HistoryRecord& record,
                         std::uint64_t rotateBytes = kHistoryRotateBytes,
                         HistoryRecord::Link* written = nullptr);

// Said once by an operation whose record could not be appended, with the reason under it.
inline constexpr char kNotRecorded[] = "The change was made but not recorded in the history.";

// The platform's part: appends the line that `line` makes, given the last line already there
// (HistoryChain.h: of the older generation when the file is new), as described above.
using LineAfter = std::function<std::string(std::string_view lastLine)>;
std::string AppendLine(const QString& path, const LineAfter& line, std::uint64_t rotateBytes);
// And the two generations as they were at one moment, no rotation between them: the rotated
// one, then the file (each empty when missing), or why they cannot be read.
struct HistoryGenerations {
    QByteArray older;
    QByteArray current;
    std::string failure;
};
HistoryGenerations ReadGenerations(const QString& path);
// And the account this process runs as, and its home folder; empty when the system does not say.
std::string AccountName();
QString AccountHome();

// The history, oldest first: the rotated generation, then the file. A missing file holds no
// records; a line that is not a record (a crash, a hand edit: no time or operation, a value
// of the wrong type) is skipped with a warning.
struct HistoryContents {
    std::vector<HistoryRecord> records;
    std::vector<std::string> warnings;
};
HistoryContents ReadHistory(const QString& path);

// A record of this program, this user and this computer, timed now.
HistoryRecord NewRecord(std::string program, std::string operation);

}  // namespace zqv
