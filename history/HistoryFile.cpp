/*
 * Turns history records into lines of a JSON Lines file and back, leaving locking and disk access
 * to AppendLine and ReadGenerations. Writing runs from NewRecord, which stamps who and when, to
 * AppendRecord, whose callback adds the link and makes the text once the preceding line is known.
 * Reading runs the other way: ReadHistory fetches both generations in one call, and ReadLines
 * parses each, hashing the raw lines so that links can be compared later.
 */
#include "history/HistoryFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QSysInfo>

#include <chrono>

#include "history/HistoryChain.h"
#include "settingsfile/SettingsRecord.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

namespace zqv {
namespace {

constexpr char kFolder[] = "ZQV";
constexpr char kFileName[] = "history.jsonl";

void ReadLines(const QString& path, const QByteArray& bytes, HistoryContents& contents)
{
    // Counts blank and skipped lines too, so the number in a warning is the line's place in its
    // file.
    int number = 0;
    for (const QByteArray& untrimmed : bytes.split('\n')) {
        ++number;
        // Trimmed for the blank test and the parser only; the piece after the final line feed is
        // empty and ends here as well.
        const QByteArray line = untrimmed.trimmed();
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject() ||
            !IsHistoryRecord(document.object())) {
            contents.warnings.push_back(path.toStdString() + ":" + std::to_string(number) +
                                        ": not a history record; skipped");
            continue;
        }
        contents.records.push_back(RecordFromJson(document.object()));
        // Hashed untrimmed, because the link covers the line's bytes as they stand: a stray space
        // or carriage return gives another hash.
        contents.records.back().link.hash =
            LineHash(std::string_view(untrimmed.constData(), untrimmed.size()));
    }
}

// The system's account first: the environment is the user's to change.
std::string UserName()
{
    if (std::string account = AccountName(); !account.empty()) return account;
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return value.toStdString();
    }
    return "unknown";
}

}  // namespace

QString HistoryPath()
{
#ifdef Q_OS_WIN
    const QString state = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // The base-directory rules: a relative value is to be ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        // Without HOME the home folder is the account's, not the root folder.
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) home = AccountHome();
        state = home + QStringLiteral("/.local/state");
    }
#endif
    return state + QLatin1Char('/') + QLatin1String(kFolder) + QLatin1Char('/') +
           QLatin1String(kFileName);
}

std::string AppendRecord(const QString& path, const HistoryRecord& record,
                         std::uint64_t rotateBytes, HistoryRecord::Link* written)
{
    HistoryRecord::Link link;
    // Made under the writers' lock, once the line it follows is known.
    const auto line = [&record, &link](std::string_view lastLine) {
        HistoryRecord linked = record;
        linked.link = {LinkAfter(lastLine), {}};
        // Compact keeps the record on one line; indented JSON would hold line feeds, and ReadLines
        // would split it.
        const QByteArray text = QJsonDocument(RecordToJson(linked)).toJson(QJsonDocument::Compact);
        // Hashed before the line feed is added, as LineHash expects, so the next record's link to
        // this line comes out the same.
        link = {linked.link.previous, LineHash(std::string_view(text.constData(), text.size()))};
        return text.toStdString() + '\n';
    };
    std::string error = AppendLine(path, line, rotateBytes);
    // The callback fills `link` even when the append then fails, so the caller gets it only on
    // success.
    if (error.empty() && written) *written = link;
    return error;
}

HistoryContents ReadHistory(const QString& path)
{
    HistoryContents contents;
    const HistoryGenerations read = ReadGenerations(path);
    if (!read.failure.empty()) contents.warnings.push_back(read.failure);
    // Older generation first keeps the records in the order they were written; each call passes
    // its own file name for the warnings.
    ReadLines(path + QStringLiteral(".1"), read.older, contents);
    ReadLines(path, read.current, contents);
    return contents;
}

HistoryRecord NewRecord(std::string program, std::string operation)
{
    HistoryRecord record;
    record.time = UtcTime(std::chrono::system_clock::now());
    record.program = std::move(program);
    record.version = ZQV_VERSION;
    record.user = UserName();
    record.host = QSysInfo::machineHostName().toStdString();
    record.operation = std::move(operation);
    return record;
}

}  // namespace zqv
