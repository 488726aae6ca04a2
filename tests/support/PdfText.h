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

// A field of what pdfinfo says of a PDF ("Pages", "Title", "Creator"); empty when it has none.
inline std::string PdfInfo(const QString& path, const std::string& field)
{
    const std::string info = Poppler("pdfinfo", {path});
    const std::size_t at = info.find("\n" + field + ":");
    if (at == std::string::npos && !info.starts_with(field + ":")) return {};
    const std::size_t start = at == std::string::npos ? 0 : at + 1;
    const std::size_t value = info.find_first_not_of(' ', start + field.size() + 1);
    return info.substr(value, info.find('\n', value) - value);
}

}  // namespace zqv::testing
