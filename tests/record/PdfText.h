#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace zqv::testing {

// What one of poppler's tools says of a PDF file; empty when it fails.
inline std::string Poppler(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

// The text of a PDF in reading order, pages split by form feeds.
inline std::string PdfText(const QString& path)
{
    return Poppler("pdftotext", {"-layout", path, "-"});
}

}  // namespace zqv::testing
