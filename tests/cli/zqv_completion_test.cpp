// The bash completion and the manual page's SYNOPSIS offer what zqv takes: each subcommand's
// options as its help lists them; the manual page and the README give the exit statuses its
// help gives.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

// What the completion offers after `words`, the last one being completed.
QSet<QString> Completions(const QStringList& words)
{
    QProcess bash;
    const QString script = QString(
                               "source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _zqv; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\"")
                               .arg(ZQV_COMPLETION, words.join(' '))
                               .arg(words.size() - 1);
    bash.start("bash", {"-c", script});
    bash.waitForFinished(10000);
    const QStringList lines = QString(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return {lines.begin(), lines.end()};
}

TEST(ZqvCompletion, OffersEachCommandsOptionsAsItsHelpListsThemAndThePorts)
{
    for (const QString command :
         {"ports", "read", "diff", "apply", "default", "identify", "check", "history", "undo"}) {
        SCOPED_TRACE(command.toStdString());
        const testing::ZqvRun help = testing::RunZqv(ZQV_CLI, {"help", command});
        QSet<QString> listed;
        QRegularExpressionMatchIterator it =
            // Each option's own line, not the options its text mentions.
            QRegularExpression(R"(^  (?:-\w, )?(--[a-z-]+))", QRegularExpression::MultilineOption)
                .globalMatch(QString::fromStdString(help.out));
        while (it.hasNext()) listed.insert(it.next().captured(1));
        ASSERT_FALSE(listed.isEmpty()) << help.out;
        EXPECT_EQ(Completions({"zqv", command, "--"}), listed);
    }
    EXPECT_TRUE(Completions({"zqv", "re"}).contains("read"));
    EXPECT_TRUE(Completions({"zqv", "read", "-p", "CO"}).contains("COM8"));
    // check's argument is a folder: the source tree's own folders, never its files.
    const QSet<QString> folders = Completions({"zqv", "check", QString(ZQV_SOURCE_ROOT) + "/"});
    EXPECT_TRUE(folders.contains(QString(ZQV_SOURCE_ROOT) + "/cli"))
        << folders.values().join(' ').toStdString();
    EXPECT_FALSE(folders.contains(QString(ZQV_SOURCE_ROOT) + "/CMakeLists.txt"));
}

// The subcommands that `zqv --help` lists under "Commands:", help itself left out.
QStringList Commands()
{
    const QString help = QString::fromStdString(testing::RunZqv(ZQV_CLI, {"--help"}).out);
    const qsizetype start = help.indexOf("Commands:\n");
    EXPECT_GE(start, 0) << help.toStdString();
    QStringList commands;
    for (const QString& line : help.mid(start).split('\n').mid(1)) {
        if (!line.startsWith("  ")) break;
        const QString name = line.trimmed().section(' ', 0, 0);
        if (name != "help") commands << name;
    }
    return commands;
}

// Each "zqv COMMAND" line of the manual page's SYNOPSIS, its escapes read.
QMap<QString, QString> SynopsisLines()
{
    QFile page(ZQV_MANUAL);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(page.readAll()).replace("\\-", "-").replace("\\&", "");
    const qsizetype start = text.indexOf("\n.SH SYNOPSIS\n");
    text = text.mid(start, text.indexOf("\n.SH ", start + 1) - start);
    QMap<QString, QString> lines;
    for (const QString& block : text.split("\n.br\n")) {
        const auto match = QRegularExpression(R"(\.B zqv ([a-z]+)\n)").match(block);
        if (match.hasMatch()) lines[match.captured(1)] = block;
    }
    return lines;
}

TEST(ZqvManualPage, SynopsisListsEveryCommandWithEachOptionItsHelpLists)
{
    const QMap<QString, QString> synopsis = SynopsisLines();
    const QStringList commands = Commands();
    ASSERT_GE(commands.size(), 6);
    // "-q, --quiet" in the help: the synopsis may give either name. Each option's own line,
    // not a wrapped description that starts with an option it mentions.
    static const QRegularExpression option(R"(^  (?:(-[a-z]), )?(--[a-z-]+))",
                                           QRegularExpression::MultilineOption);
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        ASSERT_TRUE(synopsis.contains(command));
        const QString help =
            QString::fromStdString(testing::RunZqv(ZQV_CLI, {"help", command}).out);
        for (auto it = option.globalMatch(help); it.hasNext();) {
            const auto names = it.next();
            if (names.captured(2) == "--help") continue;
            const auto named = [&](const QString& name) {
                return !name.isEmpty() && synopsis[command].contains(QRegularExpression(
                                              "(^|[ \\[(])" + name + "($|[ \\])])",
                                              QRegularExpression::MultilineOption));
            };
            EXPECT_TRUE(named(names.captured(1)) || named(names.captured(2)))
                << names.captured(0).toStdString() << " missing from\n"
                << synopsis[command].toStdString();
        }
    }
}

// The exit statuses a text lists: the first number of each line that `line` picks out, in
// the part of the text from `from` to the next `to`.
QList<int> Statuses(const QString& text, const QString& from, const QString& to,
                    const QRegularExpression& line)
{
    const qsizetype start = text.indexOf(from);
    EXPECT_GE(start, 0) << from.toStdString();
    const QString part = text.mid(start, text.indexOf(to, start + from.size()) - start);
    QList<int> statuses;
    for (auto it = line.globalMatch(part); it.hasNext();) statuses << it.next().captured(1).toInt();
    return statuses;
}

QString FileText(const char* path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

// A status added to zqv and not to its pages (or one the pages keep after it went) is caught
// here; what each says is worded for its page.
TEST(ZqvManualPage, TheManualAndTheReadmeGiveTheExitStatusesTheHelpGives)
{
    const QString help = QString::fromStdString(testing::RunZqv(ZQV_CLI, {"--help"}).out);
    const QList<int> statuses =
        Statuses(help, "Exit status:\n", "\n\n",
                 QRegularExpression(R"(^  (\d+) +\S)", QRegularExpression::MultilineOption));
    ASSERT_GE(statuses.size(), 8) << help.toStdString();
    EXPECT_EQ(
        Statuses(FileText(ZQV_MANUAL), "\n.SH EXIT STATUS\n", "\n.SH ",
                 QRegularExpression(R"(^\.TP\n\.B (\d+)\n)", QRegularExpression::MultilineOption)),
        statuses);
    EXPECT_EQ(Statuses(FileText(ZQV_README), "| Exit status | Meaning |", "\n\n",
                       QRegularExpression(R"(^\| (\d+) \|)", QRegularExpression::MultilineOption)),
              statuses);
}

}  // namespace
}  // namespace zqv
