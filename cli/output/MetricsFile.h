#pragma once

#include <QString>

#include <string>

namespace zqv::cli {

// Writes the metrics in place of `path` at once: a temporary file in the same folder, renamed
// over it once complete, so that a reader (the node exporter's textfile collector) sees the
// old file or the new one, never a part of one. Never through a symbolic link, nor over what
// is not a regular file. Empty on success, else why it failed; the old file is left as it was.
std::string WriteMetricsFile(const QString& path, const std::string& text);

// The time of the last successful check that the metrics file at `path` gives, so that a
// failed run keeps it: 0 when there is no such file or it gives none.
double LastSuccessIn(const QString& path);

}  // namespace zqv::cli
