#include "history/HistoryChain.h"

#include "history/HistoryFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace zqv {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr char kLinkKey[] = "previous";

struct Line {
    QString file;
    int number = 0;
    QByteArray bytes;
};

// The lines of a generation that are not blank, with their numbers in it.
std::vector<Line> LinesOf(const QString& path, const QByteArray& bytes)
{
    std::vector<Line> lines;
    int number = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        ++number;
        if (!line.trimmed().isEmpty()) lines.push_back({path, number, line});
    }
    return lines;
}

// The link a line carries; nothing for a line written before links were, or one that is no
// record at all (its successor's link still covers it).
std::optional<std::string> LinkOf(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    const QJsonValue link = document.object().value(QLatin1String(kLinkKey));
    if (!link.isString()) return std::nullopt;
    return link.toString().toStdString();
}

std::string Where(const Line& line)
{
    return line.file.toStdString() + ":" + std::to_string(line.number);
}

}  // namespace

std::string LineHash(std::string_view line)
{
    return QCryptographicHash::hash(QByteArrayView(line.data(), qsizetype(line.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string LinkAfter(std::string_view lastLine)
{
    return lastLine.empty() ? std::string(kChainStart) : LineHash(lastLine);
}

std::string LastLine(std::uint64_t size, const ReadAt& readAt)
{
    std::string tail;  // the file's bytes from `start` to its end
    std::uint64_t start = size;
    while (true) {
        // The last character that is not blank is in the line; the line feeds around it end it.
        const std::size_t inside = tail.find_last_not_of(" \t\r\n");
        if (inside != std::string::npos) {
            const std::size_t feed = tail.rfind('\n', inside);
            const std::size_t end = std::min(tail.find('\n', inside), tail.size());
            if (feed != std::string::npos) return tail.substr(feed + 1, end - feed - 1);
            if (start == 0) return tail.substr(0, end);
        }
        if (start == 0) return {};
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(start, kChunk));
        start -= count;
        const std::string chunk = readAt(start, count);
        if (chunk.size() != count) return {};
        tail.insert(0, chunk);
    }
}

std::string LastLineOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return LastLine(static_cast<std::uint64_t>(file.size()),
                    [&](std::uint64_t offset, std::size_t count) {
                        if (!file.seek(static_cast<qint64>(offset))) return std::string();
                        return file.read(static_cast<qint64>(count)).toStdString();
                    });
}

ChainCheck VerifyChain(const QString& path)
{
    // Both generations as they were at one moment, no rotation between them.
    const HistoryGenerations read = ReadGenerations(path);
    ChainCheck check;
    if (!read.failure.empty()) {
        check.broken = read.failure;
        return check;
    }
    std::vector<Line> lines = LinesOf(path + QStringLiteral(".1"), read.older);
    // The older generation's first line follows one rotated away before it, which can no
    // longer be checked; the newer generation's first follows the older one's last.
    const bool predecessorGone = !lines.empty();
    for (Line& line : LinesOf(path, read.current)) lines.push_back(std::move(line));

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string> link = LinkOf(lines[i].bytes);
        if (!link) {
            ++check.notLinked;
            continue;
        }
        ++check.linked;
        if (i == 0) {
            if (predecessorGone || *link == kChainStart) continue;
            check.broken = Where(lines[i]) +
                           ": does not follow the start of the history: " + kChangedAfterWritten;
            return check;
        }
        const Line& before = lines[i - 1];
        if (*link == LineHash(std::string_view(before.bytes.constData(), before.bytes.size())))
            continue;
        const std::string previous = before.file == lines[i].file
                                         ? "line " + std::to_string(before.number)
                                         : "line " + std::to_string(before.number) + " of " +
                                               QFileInfo(before.file).fileName().toStdString();
        check.broken =
            Where(lines[i]) + ": does not follow " + previous + ": " + kChangedAfterWritten;
        return check;
    }
    return check;
}

}  // namespace zqv
