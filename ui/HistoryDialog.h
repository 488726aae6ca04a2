#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "history/HistoryRecord.h"
#include "settingsfile/SettingsRecord.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zqv {

// What became of settings handed to the main window's form: put in, refused (and why), or
// kept out by the user's answer to a warning, which has said all there is to say.
struct FormLoad {
    enum class End { Loaded, Refused, Declined };
    End end = End::Loaded;
    std::string refusal;
};

// The changes made to flowmeters, newest first, those of the flowmeter last read before the
// others; the selected one's changed fields and what became of each. "Load into form" hands
// the selected record's settings from before the change to `load`, which puts them into the
// main window's form as a settings file would be, or says why it cannot (the dialog closes
// once they are in). "Save Record as PDF..." writes the selected change's record, with the
// operator the dialog's field names. `broken`, when not empty, is the first link of the history
// that does not hold (HistoryChain.h), shown as a warning.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    using Loader = std::function<FormLoad(const SettingsRecord&)>;
    HistoryDialog(std::vector<HistoryRecord> records, const std::vector<std::string>& warnings,
                  const std::string& lastReadSerial, Loader load, QWidget* parent = nullptr,
                  const std::string& broken = {});

    QListWidget* list() const { return m_list; }
    QPlainTextEdit* details() const { return m_details; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* recordButton() const { return m_record; }
    QLineEdit* operatorField() const { return m_operator; }
    QLabel* chainWarning() const { return m_chain; }

private:
    void ShowSelected();
    void LoadSelected();
    void SaveSelectedRecord();

    std::vector<HistoryRecord> m_records;  // in the list's order
    Loader m_loadIntoForm;
    QListWidget* m_list = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QLabel* m_warnings = nullptr;
    QLabel* m_chain = nullptr;
    QLineEdit* m_operator = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_record = nullptr;
};

// Asks where to save the record of `record` as a PDF, proposing SERIAL_DATE.pdf, and writes it
// whole; a file that cannot be written is told in a box. False when nothing was written.
bool SaveRecordAsPdf(QWidget* parent, const HistoryRecord& record, const std::string& operatorName);

// What the dialog says of one record: the line in the list, and its details.
QString HistoryListLine(const HistoryRecord& record);
QString HistoryDetails(const HistoryRecord& record);

}  // namespace zqv
