#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "history/HistoryRecord.h"
#include "settingsfile/SettingsRecord.h"

class QLabel;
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
// once they are in).
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    using Loader = std::function<FormLoad(const SettingsRecord&)>;
    HistoryDialog(std::vector<HistoryRecord> records, const std::vector<std::string>& warnings,
                  const std::string& lastReadSerial, Loader load, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QPlainTextEdit* details() const { return m_details; }
    QPushButton* loadButton() const { return m_load; }

private:
    void ShowSelected();
    void LoadSelected();

    std::vector<HistoryRecord> m_records;  // in the list's order
    Loader m_loadIntoForm;
    QListWidget* m_list = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QLabel* m_warnings = nullptr;
    QPushButton* m_load = nullptr;
};

// What the dialog says of one record: the line in the list, and its details.
QString HistoryListLine(const HistoryRecord& record);
QString HistoryDetails(const HistoryRecord& record);

}  // namespace zqv
