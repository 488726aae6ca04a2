// ./run starts the window program on a simulator in a profile and a state folder of its own:
// what it changes on the simulator never reaches the user's own profile or history.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "sim/PtyFlowmeter.h"

namespace zqv {
namespace {

TEST(RunEnvironment, ASendOnTheSimulatorIsRecordedBesideTheRunsProfileNotInTheUsersHistory)
{
    sim::PtyFlowmeter flowmeter;
    QTemporaryDir home;  // the user's, with no state folder of its own set
    QTemporaryDir build;
    const QString rundir = build.filePath("run");
    ASSERT_TRUE(QDir().mkpath(rundir));
    const QString link = rundir + "/flowmeter";
    ASSERT_TRUE(QFile::link(QString::fromStdString(flowmeter.devicePath()), link));
    const QString file = build.filePath("f.json");
    {
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"format": "zqvsetup/1", "settings": {"sample_rate": 100}})");
    }

    // As ./run sets it up, the command-line program in place of the window: the same profile,
    // the same history.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("XDG_STATE_HOME");
    shell.setProcessEnvironment(environment);
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start("bash", {"-c",
                         R"(source "$1/scripts/common.sh" && zqv_run_environment "$2" "$3" &&
                            exec "$4" apply --yes -p COM1 "$5")",
                         "run", ZQV_SOURCE_ROOT, rundir, link, ZQV_CLI, file});
    ASSERT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(flowmeter.saved().sampleRate, 100);

    QFile history(rundir + "/state/ZQV/history.jsonl");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = history.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);  // one record, and the end of its line
    EXPECT_TRUE(lines[0].contains(R"("operation":"apply")")) << lines[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".local/state"))) << "the user's history";
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".config"))) << "the user's profile";
}

}  // namespace
}  // namespace zqv
