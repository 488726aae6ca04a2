#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "history/HistoryRecord.h"

namespace zqv {

enum class Paper { FromLocale, A4, Letter };
// "a4" or "letter", as --paper takes it.
std::optional<Paper> PaperNamed(std::string_view name);

struct RecordOptions {
    std::string operatorName;  // empty: the account the record names
    Paper paper = Paper::FromLocale;
    std::string creator;  // the program writing the PDF, with its version
};

inline constexpr char kRecordTitle[] = "Flowmeter configuration record";

// The PDF of one change, whole: the same record and options give the same bytes but for the
// PDF's creation time. Needs a QGuiApplication (the offscreen platform will do) for its fonts.
QByteArray RecordPdf(const HistoryRecord& record, const RecordOptions& options);

// SERIAL_DATE.pdf, the name a record is offered under: the serial number's characters that
// are safe in a file name, and the change's local date.
QString RecordFileName(const HistoryRecord& record);

// Writes the PDF to `path` whole or not at all: the old file stays until the new one is
// complete. Empty on success, else why not, naming the file.
std::string SaveRecordPdf(const QString& path, const QByteArray& pdf);

}  // namespace zqv
