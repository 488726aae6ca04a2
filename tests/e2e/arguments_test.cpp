#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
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

}  // namespace
}  // namespace zqv::e2e
