#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace zqv::testing {

// One run of the built command-line program, with its profile in the test's own temporary
// folder (the environment that the Qt test main set up) and no terminal on any side.
struct ZqvRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `prepare` may set up the process further before it starts: its standard output, a limit.
inline ZqvRun RunZqv(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
                     const std::function<void(QProcess&)>& prepare = {})
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (prepare) prepare(process);
    process.start(program, arguments);
    ZqvRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.err = "zqv did not finish in time";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace zqv::testing
