/*
 * Lists recorded flowmeter changes, shows the details of the selected one, and lets the user hand
 * its earlier settings to the main window's form or write it as a PDF. The constructor orders the
 * records once and adds one list line for each, so a list row is also an index into m_records,
 * which the private methods rely on. ShowSelected follows the selection and sets the details, the
 * buttons and the operator's name, which SaveSelectedRecord reads back from its field.
 * LoadSelected passes a SettingsRecord to the caller's loader and closes the dialog only when that
 * reports Loaded.
 */
#include "HistoryDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "record/RecordPdf.h"
#include "ui/builder/Latin1.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

namespace zqv {
namespace {

// Reads the bytes as UTF-8, where an invalid sequence becomes a replacement character. The
// flowmeter's serial and model numbers go through FromLatin1 instead.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

QString HistoryListLine(const HistoryRecord& record)
{
    // One arg() call with all six values substitutes them in a single pass, so a "%1" inside an
    // outcome stays as it is. Chained calls would replace it with a later value.
    return QStringLiteral("%1  %2  %3  %4  %5: %6")
        .arg(Text(record.time), Text(record.port), FromLatin1(record.serialNumber),
             FromLatin1(record.modelNumber), Text(record.operation), Text(record.outcome));
}

QString HistoryDetails(const HistoryRecord& record)
{
    QStringList lines;
    lines << QStringLiteral("%1 by %2 on %3, %4 %5")
                 .arg(Text(record.time), Text(record.user), Text(record.host), Text(record.program),
                      Text(record.version));
    lines << QStringLiteral("Port %1 (%2)").arg(Text(record.port), Text(record.device));
    // A record without earlier settings can still be listed and saved as a PDF, but not loaded
    // into the form.
    if (!record.before) lines << QStringLiteral("Settings before: unknown (not read)");
    const std::vector<ChangedField> changes = ChangedFields(record);
    // What the flowmeter acknowledged; a save that did not make it last says so in the heading.
    std::string heading = UnsavedHeading(record);
    // An empty heading gives "Changed:", a heading X gives "Changed (X):", and a record without
    // changes ends the line with "nothing".
    heading = heading.empty() ? "Changed" : "Changed (" + heading + ")";
    lines << Text(heading) + (changes.empty() ? QStringLiteral(": nothing") : QStringLiteral(":"));
    for (const ChangedField& change : changes) lines << "  " + Text(ChangeText(change));
    if (!record.fields.empty()) lines << QStringLiteral("Each field:");
    for (const auto& [key, result] : record.fields)
        lines << QStringLiteral("  %1: %2").arg(Text(key), Text(result));
    lines << QStringLiteral("Saved settings: %1").arg(Text(record.saved));
    return lines.join(u'\n');
}

HistoryDialog::HistoryDialog(std::vector<HistoryRecord> records,
                             const std::vector<std::string>& warnings,
                             const std::string& lastReadSerial, Loader load, QWidget* parent,
                             const std::string& broken)
    : QDialog(parent),
      m_records(NewestFirst(std::move(records), lastReadSerial)),
      m_loadIntoForm(std::move(load))
{
    setWindowTitle(tr("History"));
    auto* layout = new QVBoxLayout(this);

    auto* caption = new QLabel(tr("&Changes made to flowmeters, newest first:"), this);
    m_list = new QListWidget(this);
    // With a buddy, Alt+C moves the focus to the list. Without one, the label would show the
    // ampersand as a character.
    caption->setBuddy(m_list);
    m_list->setToolTip(
        tr("Every Send and Restore defaults that wrote to a flowmeter, from "
           "this window and from zqv. The flowmeter last read comes first."));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_list->setFont(fixed);
    // Items must go in in the order of m_records and stay unsorted, or a row would show and load
    // another record.
    for (const HistoryRecord& record : m_records) m_list->addItem(HistoryListLine(record));
    // This line of text is row 0 while m_records is empty. The methods therefore check the row
    // against m_records.size(), not the list's count: 0 < 0 fails, and nothing is read.
    if (m_records.empty()) {
        m_list->addItem(tr("No change has been recorded."));
        m_list->setEnabled(false);
    }

    m_details = new QPlainTextEdit(this);
    m_details->setReadOnly(true);
    m_details->setFont(fixed);
    m_details->setToolTip(
        tr("The selected change: the fields it changed (before -> after) and "
           "what the flowmeter answered to each."));
    m_details->setAccessibleName(tr("Details of the selected change"));

    m_warnings = new QLabel(this);
    // A label's default format guesses whether its text is markup; plain text shows a warning
    // holding tags or angle brackets as it came.
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setWordWrap(true);
    QStringList skipped;
    for (const std::string& warning : warnings) skipped << Text(warning);
    m_warnings->setText(skipped.join(u'\n'));
    m_warnings->setVisible(!warnings.empty());
    m_chain = new QLabel(this);
    m_chain->setTextFormat(Qt::PlainText);
    m_chain->setWordWrap(true);
    m_chain->setText(tr("Warning: %1").arg(Text(broken)));
    m_chain->setToolTip(
        tr("Each record names the line before it. A record that does not follow its line was "
           "changed, or a line was removed or put in, after the history was written."));
    // The text is set even when there is no broken link, so hiding the label is what keeps a bare
    // "Warning:" off the dialog.
    m_chain->setVisible(!broken.empty());

    m_operator = new QLineEdit(this);
    m_operator->setToolTip(tr("The name the PDF record gives as the operator."));
    auto* fields = new QFormLayout;
    fields->addRow(tr("&Operator for the record:"), m_operator);

    auto* buttons = new QDialogButtonBox(this);
    // An action button has no accept or reject meaning of its own, so the dialog stays open unless
    // LoadSelected accepts it.
    m_load = buttons->addButton(tr("&Load into form"), QDialogButtonBox::ActionRole);
    m_load->setToolTip(
        tr("Puts the flowmeter's settings from before this change into the "
           "window, as Open Settings does. Review them, then press Send."));
    m_record = buttons->addButton(tr("&Save Record as PDF..."), QDialogButtonBox::ActionRole);
    m_record->setToolTip(
        tr("Writes the selected change's record for the lab's files: the instrument, each "
           "setting as found and as left, who, when, and lines to sign."));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setToolTip(tr("Closes this window."));
    connect(m_load, &QPushButton::clicked, this, &HistoryDialog::LoadSelected);
    connect(m_record, &QPushButton::clicked, this, &HistoryDialog::SaveSelectedRecord);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &HistoryDialog::ShowSelected);
    // Activating a line bypasses the Load button and its disabled state, so LoadSelected has to
    // check for earlier settings itself.
    connect(m_list, &QListWidget::itemActivated, this, &HistoryDialog::LoadSelected);

    layout->addWidget(caption);
    layout->addWidget(m_list, 2);
    layout->addWidget(m_details, 1);
    layout->addWidget(m_warnings);
    layout->addWidget(m_chain);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    resize(760, 480);

    if (!m_records.empty()) m_list->setCurrentRow(0);
    // With no records, no row was set and no signal came, so this call is what disables both
    // buttons. Otherwise it only repeats the update.
    ShowSelected();
    m_list->setFocus();
}

void HistoryDialog::ShowSelected()
{
    const int row = m_list->currentRow();
    // currentRow() is -1 when nothing is current. Both tests must come before any use of
    // m_records[row].
    const bool any = row >= 0 && row < static_cast<int>(m_records.size());
    m_details->setPlainText(any ? HistoryDetails(m_records[row]) : QString());
    m_load->setEnabled(any && m_records[row].before.has_value());
    m_record->setEnabled(any);
    // A change of row replaces whatever was typed as the operator with the new record's user, so
    // an edited name lasts only while its row stays selected.
    if (any) m_operator->setText(Text(m_records[row].user));
}

void HistoryDialog::SaveSelectedRecord()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_records.size())) return;
    SaveRecordAsPdf(this, m_records[row], m_operator->text().trimmed().toStdString());
}

// Returns false both when the user cancels and when writing fails; only a failure is told in a
// box.
bool SaveRecordAsPdf(QWidget* parent, const HistoryRecord& record, const std::string& operatorName)
{
    QFileDialog dialog(parent, QObject::tr("Save Record as PDF"), QString(),
                       QObject::tr("PDF files (*.pdf);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "lab" becomes "lab.pdf".
    dialog.setDefaultSuffix("pdf");
    dialog.selectFile(RecordFileName(record));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString path = dialog.selectedFiles().constFirst();
    RecordOptions options;
    options.operatorName = operatorName;
    options.creator = std::string("ZQVsetup ") + ZQV_VERSION;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string error = SaveRecordPdf(path, RecordPdf(record, options));
    // Override cursors stack, so each set needs its restore. It comes before the box, which would
    // otherwise show the wait cursor.
    QApplication::restoreOverrideCursor();
    // An empty error string means the file was written.
    if (error.empty()) return true;
    QMessageBox box(QMessageBox::Warning, QString(),
                    QObject::tr("The record was not saved.\n%1").arg(Text(error)), QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

void HistoryDialog::LoadSelected()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_records.size())) return;
    const HistoryRecord& chosen = m_records[row];
    if (!chosen.before) return;
    SettingsRecord record;
    record.flowmeter = {{"serial_number", chosen.serialNumber},
                        {"model_number", chosen.modelNumber}};
    record.settings = *chosen.before;
    // The loader must not be empty: calling an empty std::function throws.
    const FormLoad load = m_loadIntoForm(record);
    if (load.end == FormLoad::End::Loaded) {
        accept();
        return;
    }
    // Declined leaves the dialog open without a box, because the user has just answered a warning.
    // Only Refused goes on to show its reason.
    if (load.end == FormLoad::End::Declined) return;
    QMessageBox box(QMessageBox::Warning, QString(),
                    tr("The settings were not loaded.\n%1").arg(Text(load.refusal)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace zqv
