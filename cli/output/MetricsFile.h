#pragma once

#include <QString>

namespace zqv::cli {

// The time of the last successful check that the metrics file at `path` gives, so that a
// failed run keeps it: 0 when there is no such file or it gives none.
double LastSuccessIn(const QString& path);

}  // namespace zqv::cli
