#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace zqv::e2e {
namespace {

// Starts the built program with the given arguments, offscreen, with a profile of its own
// holding port 1, and gives whether it was still running after a second. A program that
// took `-platform xcb` (there is no X display here) or refused the arguments would be gone.
struct ProgramRun {
    bool stillRunning;
    QString output;
};

ProgramRun StartProgram(const QStringList& arguments)
{
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    const QDir config(home.filePath("config"));
    EXPECT_TRUE(config.mkpath("ZQV"));
    QFile profile(config.filePath("ZQV/ZQVsetup.conf"));
    EXPECT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("[Settings]\nCommPort=1\n");
    profile.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ZQV_PROGRAM, arguments);
    EXPECT_TRUE(program.waitForStarted(5000));
    const bool ended = program.waitForFinished(1500);
    ProgramRun run{!ended, {}};
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    run.output = QString::fromLocal8Bit(program.readAll());
    return run;
}

TEST(ProgramArguments, HaveNoEffectTheToolkitsOwnIncluded)
{
    const QStringList argumentSets[] = {
        {},
        {"-platform", "xcb", "--foo", "file.txt", "-style=bogus"},
        {"-platform=xcb", "-display", ":99", "-reverse", "/dev/ttyS0"},
    };
    for (const QStringList& arguments : argumentSets) {
        const ProgramRun run = StartProgram(arguments);
        EXPECT_TRUE(run.stillRunning)
            << arguments.join(' ').toStdString() << ": " << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("xcb")) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("bogus")) << run.output.toStdString();
    }
}

// The options of a text: each "--name" at the start of a line (after spaces) or of a
// manual page's tagged paragraph.
QSet<QString> OptionsListed(const QString& text)
{
    QSet<QString> options;
    static const QRegularExpression option(R"(^(?:\s+|\.B\s+)(--[a-z-]+)\b)",
                                           QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(text); it.hasNext();) options.insert(it.next().captured(1));
    return options;
}

// --help and --version answer on a terminal with no display at all (no offscreen platform
// either), where opening the window would abort; the manual page lists the options --help does.
TEST(ProgramArguments, HelpAndVersionNeedNoDisplayAndTheManualPageListsTheSameOptions)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    const auto run = [&](const QString& argument) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(ZQV_PROGRAM, {argument});
        EXPECT_TRUE(program.waitForFinished(10000)) << argument.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << argument.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << argument.toStdString();
        EXPECT_TRUE(program.readAllStandardError().isEmpty()) << argument.toStdString();
        return QString::fromUtf8(program.readAllStandardOutput());
    };
    EXPECT_TRUE(run("--version").startsWith("ZQVsetup " ZQV_VERSION "\n"));
    const QString help = run("--help");
    EXPECT_TRUE(help.startsWith("Usage: ZQVsetup [--help | --version]\n")) << help.toStdString();

    QFile manual(ZQV_MANUAL);
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    QString page = QString::fromUtf8(manual.readAll()).replace("\\-", "-");
    const qsizetype options = page.indexOf("\n.SH OPTIONS\n");
    ASSERT_GE(options, 0);
    page = page.mid(options, page.indexOf("\n.SH ", options + 1) - options);
    EXPECT_EQ(OptionsListed(help), (QSet<QString>{"--help", "--version"})) << help.toStdString();
    EXPECT_EQ(OptionsListed(page), OptionsListed(help)) << page.toStdString();
}

}  // namespace
}  // namespace zqv::e2e
