// The links between the history's lines: what each append names, and what a walk along them
// finds after a line was changed, removed, or the file rotated.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "history/HistoryChain.h"
#include "history/HistoryFile.h"
#include "tests/support/FileLines.h"

namespace zqv {
namespace {

// Drives the real appends and reads into a history in a temporary folder, changes its lines on
// disk behind their back, and compares what the walk reports. The records come from one counter in
// the fixture, so a serial number tells which append made a line. Most tests go the same way:
// append, take the raw lines, edit them, write them back, then verify. The last test needs no file
// and feeds strings to LastLine.
HistoryRecord Sample(int number)
{
    HistoryRecord record = NewRecord("zqv", "apply");
    record.serialNumber = "59-" + std::to_string(number);
    record.before = Settings{{"gas", "Oxygen"}};
    record.sent = {{"gas", "Nitrogen"}};
    record.fields = {{"gas", "acknowledged"}};
    record.saved = saved::kSaved;
    record.outcome = saved::kSaved;
    return record;
}

using testing::FileLines;
using testing::RewriteLines;

class HistoryChain : public ::testing::Test {
protected:
    QString Path() const { return QDir(dir.path()).filePath("history.jsonl"); }
    std::string Name() const { return Path().toStdString(); }
    // Serial numbers run on from call to call: Append(1) and then Append(2) write 59-1, 59-2 and
    // 59-3. A failed append ends this call only, not the test that made it.
    void Append(int count, std::uint64_t cap = kHistoryRotateBytes)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(AppendRecord(Path(), Sample(++appended), cap), "");
    }
    QTemporaryDir dir;
    int appended = 0;
};

TEST_F(HistoryChain, EachRecordNamesTheLineBeforeItAndTheFirstTheStart)
{
    Append(5);
    const std::vector<std::string> lines = FileLines(Path());
    ASSERT_EQ(lines.size(), 5u);
    const HistoryContents read = ReadHistory(Path());
    ASSERT_EQ(read.records.size(), 5u);
    EXPECT_EQ(read.records[0].link.previous, kChainStart);
    // The hash is that of the raw line as it stands in the file, while the previous one is read
    // from the record itself.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(read.records[i].link.hash, LineHash(lines[i]));
        if (i > 0) EXPECT_EQ(read.records[i].link.previous, LineHash(lines[i - 1])) << i;
    }
    const ChainCheck check = VerifyChain(Path());
    EXPECT_EQ(check.broken, "");
    EXPECT_EQ(check.linked, 5);
    EXPECT_EQ(check.notLinked, 0);
}

TEST_F(HistoryChain, AChangedOrMissingLineIsTheFirstBrokenLink)
{
    const std::string changed = ": the history was changed after it was written";
    struct Edit {
        const char* what;
        void (*edit)(std::vector<std::string>&);
        std::string broken;  // after the file's name
    };
    const Edit edits[] = {
        {"line 3 changed by one byte",
         [](auto& lines) { lines[2][lines[2].find("59-3") + 3] = '8'; },
         ":4: does not follow line 3" + changed},
        {"line 3 removed", [](auto& lines) { lines.erase(lines.begin() + 2); },
         ":3: does not follow line 2" + changed},
        {"line 1 removed", [](auto& lines) { lines.erase(lines.begin()); },
         ":1: does not follow the start of the history" + changed},
        {"lines 2 and 3 swapped", [](auto& lines) { std::swap(lines[1], lines[2]); },
         ":2: does not follow line 1" + changed},
        {"a line put in", [](auto& lines) { lines.insert(lines.begin() + 4, lines[1]); },
         ":5: does not follow line 4" + changed},
    };
    Append(5);
    const std::vector<std::string> original = FileLines(Path());
    for (const Edit& edit : edits) {
        std::vector<std::string> lines = original;
        edit.edit(lines);
        RewriteLines(Path(), lines);
        EXPECT_EQ(VerifyChain(Path()).broken, Name() + edit.broken) << edit.what;
    }
    RewriteLines(Path(), original);
    EXPECT_EQ(VerifyChain(Path()).broken, "");
}

TEST_F(HistoryChain, RotationKeepsTheChainAcrossBothGenerations)
{
    const std::uint64_t cap = 1500;
    while (!QFile::exists(Path() + ".1")) Append(1, cap);
    Append(2, cap);
    const std::vector<std::string> older = FileLines(Path() + ".1");
    ASSERT_GT(older.size(), 1u);
    // Readers list the older generation first, so with 4 lines in it, index 4 is the first record
    // of the newer file.
    EXPECT_EQ(ReadHistory(Path()).records[older.size()].link.previous, LineHash(older.back()));
    EXPECT_EQ(VerifyChain(Path()).broken, "");

    // The older generation's last line is what the newer one's first follows.
    std::vector<std::string> edited = older;
    // The match starts at the quote, so one further is the u: a single byte changes, and the line
    // count stays.
    edited.back()[edited.back().find("\"user\"") + 1] = 'U';
    RewriteLines(Path() + ".1", edited);
    EXPECT_EQ(VerifyChain(Path()).broken,
              Name() + ":1: does not follow line " + std::to_string(older.size()) +
                  " of history.jsonl.1: the history was changed after it was written");
    RewriteLines(Path() + ".1", older);

    // Once the generation before the older one is gone, its first line follows what can no
    // longer be read, and the walk starts there.
    const int firstRotation = appended;
    while (FileLines(Path()).size() > 1 || appended <= firstRotation + 3) Append(1, cap);
    // The loop ended on a file of one line, so another rotation has just replaced the older
    // generation.
    EXPECT_NE(ReadHistory(Path()).records.front().link.previous, kChainStart);
    const ChainCheck check = VerifyChain(Path());
    EXPECT_EQ(check.broken, "");
    EXPECT_EQ(check.linked, static_cast<int>(ReadHistory(Path()).records.size()));
}

TEST_F(HistoryChain, LinesFromBeforeTheLinksAreCountedNotFailedAndTheNextFollowsThem)
{
    Append(1);
    std::vector<std::string> lines = FileLines(Path());
    // As an earlier version wrote them: no "previous".
    const std::size_t link = lines[0].find(",\"previous\"");
    ASSERT_NE(link, std::string::npos);
    // The search starts past the comma at link, and that comma goes while the next one stays, so
    // the line remains valid JSON. This needs another key after the link.
    lines[0].erase(link, lines[0].find(',', link + 1) - link);
    lines.push_back(lines[0]);
    RewriteLines(Path(), lines);
    Append(2);
    ChainCheck check = VerifyChain(Path());
    EXPECT_EQ(check.broken, "");
    EXPECT_EQ(check.notLinked, 2);
    EXPECT_EQ(check.linked, 2);

    // The first linked line still covers the old one before it.
    lines = FileLines(Path());
    lines[1][lines[1].find("59-1") + 3] = '7';
    RewriteLines(Path(), lines);
    EXPECT_EQ(VerifyChain(Path()).broken,
              Name() + ":3: does not follow line 2: the history was changed after it was written");
}

TEST(LastLine, IsTheLastLineThatIsNotBlankWhereverTheReadsSplitIt)
{
    const std::string longLine(10000, 'x');
    // A line of spaces counts as blank, a missing final newline makes no difference, and a
    // carriage return stays part of the line.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\n\n \n", ""},
        {"one", "one"},
        {"one\ntwo\n", "two"},
        {"one\ntwo", "two"},
        {"one\r\ntwo\r\n\n  \n", "two\r"},
        {"a\n" + longLine + "\n", longLine},
        {longLine + "\n\n", longLine},
    };
    for (const auto& [file, last] : cases) {
        // substr cuts the count at the end of the string but throws for an offset past it, so
        // LastLine must ask only within the size it was given.
        const std::string got = LastLine(file.size(), [&](std::uint64_t offset, std::size_t count) {
            return file.substr(offset, count);
        });
        EXPECT_EQ(got, last) << file.substr(0, 20);
    }
}

}  // namespace
}  // namespace zqv
