// The README's zqv session, run as written against two simulated 597x flowmeters on COM1 and
// COM2: each command's output and exit status must be what the README shows, and the
// flowmeters must end holding what it says was applied.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

#include "sim/PtyFlowmeter.h"
#include "tests/cli/PortsInProfile.h"

namespace zqv {
namespace {

// One "$ ..." line of the session, with the lines it printed and its "(exit status N)".
struct Step {
    QString command;
    QStringList printed;
    int status = -1;  // -1: a step with no exit status, the "# edit" of a file
};

// The session: the text block that follows the README's words "A session against".
std::vector<Step> Session(const QString& readme)
{
    QFile file(readme);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf("```text\n", text.indexOf("A session against"));
    const qsizetype end = text.indexOf("\n```", start + 1);
    EXPECT_GE(start, 0);
    std::vector<Step> steps;
    static const QRegularExpression exitStatus(R"(^\(exit status (\d+)\)$)");
    bool ended = true;
    for (const QString& line : text.mid(start + 8, end - start - 8).split('\n')) {
        if (line.startsWith("$ ")) {
            steps.push_back({line.mid(2), {}, -1});
            ended = false;
        } else if (const auto match = exitStatus.match(line); match.hasMatch()) {
            steps.back().status = match.captured(1).toInt();
            ended = true;
        } else if (!ended) {
            steps.back().printed << line;
        }
    }
    // An edit step ends at the blank line before the next command.
    for (Step& step : steps)
        while (!step.printed.isEmpty() && step.printed.last().isEmpty()) step.printed.removeLast();
    return steps;
}

// What a line says, whatever the width of its columns and the time of its read; the table of
// ports keeps only its head and the two ports that lead to the simulators (the others are
// this computer's own).
std::string Comparable(const QStringList& lines, bool portsTable)
{
    static const QRegularExpression readAt(R"("read_at": "[^"]*")");
    static const QRegularExpression spaces(" +");
    QStringList comparable;
    for (QString line : lines) {
        if (portsTable && !line.startsWith("PORT ") && !line.startsWith("COM1 ") &&
            !line.startsWith("COM2 "))
            continue;
        comparable << line.replace(readAt, R"("read_at": "")").replace(spaces, " ").trimmed();
    }
    return comparable.join('\n').toStdString();
}

// "# edit line3.json: sample_rate 100, gas "Nitrogen"": each setting named takes its value.
void Edit(const QString& folder, const QString& command)
{
    static const QRegularExpression edit(R"(^# edit (\S+): (.*)$)");
    static const QRegularExpression setting(R"re((\w+) ("[^"]*"|-?\d+))re");
    const auto match = edit.match(command);
    ASSERT_TRUE(match.hasMatch()) << command.toStdString();
    QFile file(QDir(folder).filePath(match.captured(1)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject settings = root["settings"].toObject();
    for (auto it = setting.globalMatch(match.captured(2)); it.hasNext();) {
        const auto pair = it.next();
        const QString value = pair.captured(2);
        settings[pair.captured(1)] = value.startsWith('"')
                                         ? QJsonValue(value.mid(1, value.size() - 2))
                                         : QJsonValue(value.toInt());
    }
    root["settings"] = settings;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

TEST(ZqvReadmeSession, EachCommandPrintsWhatTheReadmeShows)
{
    sim::PtyFlowmeter a;
    sim::PtyFlowmeter b;
    ASSERT_FALSE(a.devicePath().empty()) << a.failure();
    ASSERT_FALSE(b.devicePath().empty()) << b.failure();
    const std::map<std::string, QString> shownAs = {{a.devicePath(), "/tmp/flowmeter-a"},
                                                    {b.devicePath(), "/tmp/flowmeter-b"}};
    // COM3 to COM8 are the computer's own, as the README's table of ports shows them.
    const PortsInProfile ports({{1, a.devicePath()}, {2, b.devicePath()}}, false);
    const sim::Settings factory = a.saved();
    QTemporaryDir folder;

    const std::vector<Step> steps = Session(ZQV_README);
    ASSERT_GE(steps.size(), 6u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command.toStdString());
        if (step.command.startsWith("# ")) {
            Edit(folder.path(), step.command);
            continue;
        }
        QStringList words = step.command.split(' ', Qt::SkipEmptyParts);
        const QString program = words.takeFirst();
        QString printed;
        int status = 0;
        if (program == "cat") {
            QFile file(QDir(folder.path()).filePath(words.first()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            printed = QString::fromUtf8(file.readAll());
        } else {
            ASSERT_EQ(program, "zqv");
            QProcess zqv;
            zqv.setWorkingDirectory(folder.path());
            zqv.setStandardInputFile(QProcess::nullDevice());
            zqv.setProcessChannelMode(QProcess::MergedChannels);  // as a terminal shows them
            zqv.start(ZQV_CLI, words);
            ASSERT_TRUE(zqv.waitForFinished(120000));
            printed = QString::fromUtf8(zqv.readAll());
            status = zqv.exitCode();
        }
        // The longer path first: /dev/pts/1 must not take the front of /dev/pts/17.
        std::vector<std::pair<std::string, QString>> renames(shownAs.begin(), shownAs.end());
        std::sort(renames.begin(), renames.end(),
                  [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
        for (const auto& [device, name] : renames)
            printed.replace(QString::fromStdString(device), name);
        QStringList lines = printed.split('\n');
        if (lines.last().isEmpty()) lines.removeLast();
        const bool portsTable = step.command == "zqv ports";
        EXPECT_EQ(Comparable(lines, portsTable), Comparable(step.printed, portsTable));
        EXPECT_EQ(status, step.status);
    }

    // What the session says it applied is what both flowmeters now keep: the edited file.
    for (const sim::PtyFlowmeter* flowmeter : {&a, &b}) {
        EXPECT_EQ(flowmeter->saved().sampleRate, 100);
        EXPECT_NE(flowmeter->saved().gas, factory.gas);
        EXPECT_EQ(flowmeter->saved().analogSpan, factory.analogSpan);
    }
    EXPECT_EQ(a.saved(), b.saved());
}

}  // namespace
}  // namespace zqv
