#pragma once

#include <QProcess>

#include <string>

namespace zqv::testing {

// promtool's verdict on a metrics text: its exit status (-1: it did not run) and what it
// said.
struct PromtoolVerdict {
    int status = -1;
    std::string said;
};

// `promtool check metrics` (Debian's prometheus) on `text`: the format, and Prometheus's
// conventions for names, units and help.
inline PromtoolVerdict PromtoolCheckMetrics(const std::string& text)
{
    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start("promtool", {"check", "metrics"});
    if (!promtool.waitForStarted(30000))
        return {-1, "promtool (Debian's prometheus) did not start"};
    promtool.write(text.data(), qint64(text.size()));
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(60000)) {
        promtool.kill();
        promtool.waitForFinished(5000);
        return {-1, "promtool did not finish in time"};
    }
    return {promtool.exitCode(), promtool.readAll().toStdString()};
}

}  // namespace zqv::testing
