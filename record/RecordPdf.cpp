/*
 * Renders one history record as a PDF in memory, names it and writes it to disk. Body builds the
 * whole record as one HTML text from small helpers, with the rows and words coming from
 * RecordContent; RecordPdf lays that text out with a QTextDocument measured for the PDF writer,
 * then paints it page by page between a header and a footer. Text from the record must be escaped
 * on its way into the HTML, by Html or FlowmeterHtml. RecordPdf changes the process-wide hash seed
 * while it runs and sets it back to random on return.
 */
#include "record/RecordPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHashSeed>
#include <QScopeGuard>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>

#include "history/HistoryChain.h"
#include "record/RecordContent.h"
#include "settingsfile/WholeFile.h"

namespace zqv {
namespace {

// Layout and painting both count in these dots: 9-point text is 9 / 72 * 300 = 37.5 dots high.
constexpr int kResolution = 300;  // dots per inch: the page's coordinates
constexpr qreal kPointSize = 9;

// Outside text for the page: what the flowmeter sent is its bytes, shown as the window shows
// them (one character per byte); the rest is ours, in UTF-8.
QString Html(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}
// Latin-1 gives each byte exactly one character, so bytes that are not valid UTF-8 still show:
// 0xB0 becomes a degree sign.
QString FlowmeterHtml(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).toHtmlEscaped();
}

// The label is escaped here but the value goes in as HTML, since some values carry markup of their
// own; callers must escape it first.
QString Row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td width=\"28%\"><b>%1</b></td><td width=\"72%\">%2</td></tr>")
        .arg(label.toHtmlEscaped(), value);
}

QString HashHtml(const std::string& hash)
{
    return QStringLiteral("<span style=\"font-size:7pt\">SHA-256 %1</span>").arg(Html(hash));
}

// Names the account alone when no operator was given or the name is the same; otherwise both are
// shown, as in "Name (account user)", so the recorded account is never hidden by the typed name.
QString OperatorHtml(const HistoryRecord& record, const RecordOptions& options)
{
    if (options.operatorName.empty() || options.operatorName == record.user)
        return Html(record.user);
    return Html(options.operatorName) + QStringLiteral(" (account ") + Html(record.user) +
           QStringLiteral(")");
}

QString SettingsTable(const HistoryRecord& record)
{
    QString html = QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\">"
        "<tr><th width=\"26%\" align=\"left\">Setting</th><th width=\"20%\" align=\"left\">As "
        "found</th><th width=\"20%\" align=\"left\">As left</th><th width=\"34%\" "
        "align=\"left\">Result</th></tr>");
    for (const RecordRow& row : RecordRows(record)) {
        const QString mark = row.changed ? QStringLiteral("* ") : QString();
        const QString open = row.changed ? QStringLiteral("<b>") : QString();
        const QString close = row.changed ? QStringLiteral("</b>") : QString();
        // One arg() call with all seven texts fills the places in a single pass, so a value that
        // itself contains "%5" stays as it is; chained calls would replace it. %1 and %4 are used
        // twice, to make both the caption and the as-left value of a changed row bold.
        html += QStringLiteral("<tr><td>%1%2%3%4</td><td>%5</td><td>%1%6%4</td><td>%7</td></tr>")
                    .arg(open, mark, Html(row.caption), close, Html(row.asFound), Html(row.asLeft),
                         Html(row.result));
    }
    return html + QStringLiteral("</table>");
}

// The tables are opened through `table` and closed by hand after their last row, so a row added at
// the end of a section must go before its closing tag.
QString Body(const HistoryRecord& record, const RecordOptions& options)
{
    const QString calibration = record.calibrationDate.empty()
                                    ? QStringLiteral("not recorded")
                                    : FlowmeterHtml(record.calibrationDate);
    const QString table = QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" "
        "cellpadding=\"2\">");
    QString html = QStringLiteral("<h2>%1</h2>").arg(QLatin1String(kRecordTitle));
    html += QStringLiteral("<p>Record %1</p>").arg(Html(RecordIdentifier(record)));
    html += QStringLiteral("<h3>Instrument</h3>") + table;
    html += Row("Serial number", FlowmeterHtml(record.serialNumber));
    html += Row("Model number", FlowmeterHtml(record.modelNumber));
    html += Row("Calibration date", calibration) + QStringLiteral("</table>");
    html += QStringLiteral("<h3>Change</h3>") + table;
    html += Row("Operation", Html(OperationWords(record.operation)));
    // A record without an outcome shows its saved state here too, so the row is not blank when
    // that state is known.
    html += Row("Outcome", Html(record.outcome.empty() ? record.saved : record.outcome));
    html += Row("Saved settings", Html(record.saved));
    html += Row("Date and time", Html(LocalTimeWithZone(record.time)));
    html += Row("Operator", OperatorHtml(record, options));
    html += Row("Host", Html(record.host));
    // The device is added in brackets only when it is recorded and differs from the port's name.
    html += Row("Port", Html(record.port) + (record.device.empty() || record.device == record.port
                                                 ? QString()
                                                 : QStringLiteral(" (") + Html(record.device) +
                                                       QStringLiteral(")")));
    html +=
        Row("Program", Html(record.program + " " + record.version)) + QStringLiteral("</table>");
    html += QStringLiteral("<h3>Settings</h3>") + SettingsTable(record);
    html += QStringLiteral(
        "<p>* changed by this operation. As left is what the flowmeter "
        "acknowledged; a refused field, or one not sent, keeps its value as "
        "found.</p>");
    html += QStringLiteral("<h3>History</h3>") + table;
    html +=
        Row("This record's line", record.link.hash.empty() ? QStringLiteral("not in the history")
                                                           : HashHtml(record.link.hash));
    html += Row("It follows", record.link.previous.empty()
                                  ? QStringLiteral("no line: written before the history was linked")
                                  : HashHtml(record.link.previous));
    html += QStringLiteral("</table>");
    // Serial and model number go into one arg() call for the same reason as in SettingsTable: a
    // "%2" inside the serial number must not be taken for a place to fill.
    html += QStringLiteral(
                "<p><br>This record covers only the instrument named above, serial "
                "number %1, model number %2.</p>")
                .arg(FlowmeterHtml(record.serialNumber), FlowmeterHtml(record.modelNumber));
    html += QStringLiteral(
        "<p><br><br>Signature ________________________________"
        "&nbsp;&nbsp;&nbsp;&nbsp;Date ____________________</p>");
    return html;
}

QPageSize::PageSizeId PageOf(Paper paper)
{
    switch (paper) {
    case Paper::A4: return QPageSize::A4;
    case Paper::Letter: return QPageSize::Letter;
    case Paper::FromLocale: break;
    }
    // Only the US system gives Letter; the British imperial one gets A4 like the metric ones.
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                              : QPageSize::A4;
}

}  // namespace

// The match is exact, so "A4" gives nullopt, and so does a request for the locale's paper, which
// has no name here.
std::optional<Paper> PaperNamed(std::string_view name)
{
    if (name == "a4") return Paper::A4;
    if (name == "letter") return Paper::Letter;
    return std::nullopt;
}

QByteArray RecordPdf(const HistoryRecord& record, const RecordOptions& options)
{
    // The writer keeps its fonts in hash tables, whose order (and so the order of the fonts in
    // the file) follows the process's random seed: the same record would give another file in
    // the next process. A fixed seed for the tables made while writing keeps it the same.
    QHashSeed::setDeterministicGlobalSeed();
    const auto randomAgain = qScopeGuard([] { QHashSeed::resetRandomGlobalSeed(); });
    QBuffer buffer;
    // The block ends before the buffer is read because the PDF is completed only when painting
    // ends. The painter is declared last and so is destroyed first, while the writer and the
    // buffer it writes to still exist.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(PageOf(options.paper)));
        writer.setPageMargins(QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter);
        writer.setResolution(kResolution);
        writer.setTitle(QString(kRecordTitle) + QStringLiteral(" ") +
                        QString::fromStdString(RecordIdentifier(record)));
        writer.setCreator(QString::fromStdString(options.creator));

        QFont font;
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("Arial")});
        font.setPointSizeF(kPointSize);
        // Letters as they are, no ligatures: the text taken from the PDF reads as written.
        font.setStyleStrategy(QFont::PreferNoShaping);
        QTextDocument document;
        // Without the writer as paint device the layout would measure fonts at the screen's
        // resolution, and lines and page breaks would not fit the 300-dot page.
        document.documentLayout()->setPaintDevice(&writer);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        // A serial number of any length wraps within its cell rather than leave the page.
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document.setDefaultTextOption(wrap);

        // Width and height are those inside the margins, in dots, so page size, margins and
        // resolution must be set before this line.
        const QRectF page(0, 0, writer.width(), writer.height());
        const qreal line = QFontMetricsF(font, &writer).height();
        const qreal band = 2.5 * line;  // the header above the body, the footer below it
        // The header and the footer each take one band, so the body is two bands shorter than the
        // page. This height is also the step from one page of the document to the next.
        const QSizeF body(page.width(), page.height() - 2 * band);
        document.setPageSize(body);
        document.setHtml(Body(record, options));

        const int pages = document.pageCount();
        const QString header = QString(kRecordTitle) + QStringLiteral(" ") +
                               QString::fromStdString(RecordIdentifier(record));
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            // The writer starts with a page already open; a call for the first one would leave a
            // blank sheet in front.
            if (i > 0) writer.newPage();
            painter.setFont(font);
            painter.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft, header);
            painter.drawLine(QPointF(0, 1.4 * line), QPointF(page.width(), 1.4 * line));
            painter.drawText(QRectF(0, page.height() - line, page.width(), line), Qt::AlignRight,
                             QStringLiteral("page %1 of %2").arg(i + 1).arg(pages));
            // Header and footer are drawn in page coordinates, the body in the document's; the
            // saved state keeps this page's shift and clip from reaching the next page's header.
            painter.save();
            // The document is one tall strip, page i starting at i * body height. With a height of
            // 3000 and a band of 100, page 2 is shifted by -5900, so its top at 6000 lands at 100,
            // just under the header.
            painter.translate(0, band - i * body.height());
            QAbstractTextDocumentLayout::PaintContext context;
            // Set after the shift, so in document coordinates: only this page's slice is painted,
            // and its neighbours cannot run into the header or footer.
            context.clip = QRectF(0, i * body.height(), body.width(), body.height());
            painter.setClipRect(context.clip);
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
    }
    return buffer.data();
}

QString RecordFileName(const HistoryRecord& record)
{
    QString serial;
    for (const char byte : record.serialNumber) {
        // Tested byte by byte against ASCII ranges, so a two-byte UTF-8 letter becomes two
        // underscores.
        const bool safe = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.';
        serial += safe ? QChar(byte) : QChar('_');
    }
    // A name with a leading dot would be a hidden file on Unix, so ".5" becomes "record.5"; an
    // empty serial number becomes "record".
    if (serial.isEmpty() || serial.startsWith('.')) serial.prepend(QStringLiteral("record"));
    // The first ten characters of an ISO time are its date: serial number "12/34" changed on 5
    // March 2024 gives "12_34_2024-03-05.pdf".
    const QString date = QString::fromStdString(LocalTimeWithZone(record.time)).left(10);
    return serial + QStringLiteral("_") + date + QStringLiteral(".pdf");
}

std::string SaveRecordPdf(const QString& path, const QByteArray& pdf)
{
    if (const std::string error = WriteWholeFile(path, pdf); !error.empty())
        return path.toStdString() + ": " + error;
    return {};
}

}  // namespace zqv
