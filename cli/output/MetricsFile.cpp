#include "cli/output/MetricsFile.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <string_view>

namespace zqv::cli {
namespace {

constexpr std::string_view kLastSuccess = "zqv_check_last_success_timestamp_seconds ";
// Far longer than the line looked for; a longer one is read in pieces, not held whole.
constexpr qint64 kLongestLine = 4096;

}  // namespace

double LastSuccessIn(const QString& path)
{
    // Only a regular file: a FIFO planted under the name would keep the read waiting.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kLongestLine).trimmed();
        const std::string_view text(line.constData(), std::size_t(line.size()));
        if (!text.starts_with(kLastSuccess)) continue;
        const std::string_view number = text.substr(kLastSuccess.size());
        double value = 0;
        const auto [end, error] = std::from_chars(number.begin(), number.end(), value);
        if (error != std::errc() || end != number.end() || !std::isfinite(value) || value < 0)
            return 0;
        return value;
    }
    return 0;
}

}  // namespace zqv::cli
