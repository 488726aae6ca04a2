#include "history/HistoryFile.h"

#include <QDir>
#include <QFile>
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

void ReadLines(const QString& path, HistoryContents& contents)
{
    QFile file(path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.warnings.push_back(path.toStdString() + ": " + file.errorString().toStdString());
        return;
    }
    int number = 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        ++number;
        if (raw.endsWith('\n')) raw.chop(1);
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            contents.warnings.push_back(path.toStdString() + ":" + std::to_string(number) +
                                        ": not a history record; skipped");
            continue;
        }
        contents.records.push_back(RecordFromJson(document.object()));
        contents.records.back().link.hash = LineHash(std::string_view(raw.constData(), raw.size()));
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
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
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
        const QByteArray text = QJsonDocument(RecordToJson(linked)).toJson(QJsonDocument::Compact);
        link = {linked.link.previous, LineHash(std::string_view(text.constData(), text.size()))};
        return text.toStdString() + '\n';
    };
    std::string error = AppendLine(path, line, rotateBytes);
    if (error.empty() && written) *written = link;
    return error;
}

HistoryContents ReadHistory(const QString& path)
{
    HistoryContents contents;
    ReadLines(path + QStringLiteral(".1"), contents);
    ReadLines(path, contents);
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
