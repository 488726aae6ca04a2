// The bash completion offers what zqv takes: each subcommand's options as its help lists them.
#include <gtest/gtest.h>

#include <QProcess>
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
         {"ports", "read", "diff", "apply", "default", "identify", "history", "undo"}) {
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
}

}  // namespace
}  // namespace zqv
