#pragma once

#include <functional>
#include <optional>
#include <string>

#include "BackgroundLine.h"
#include "BusyInputFilter.h"
#include "HistoryDialog.h"
#include "ui/builder/TemplateDialog.h"
#include "history/RecordingLine.h"
#include "history/WindowRecord.h"
#include "serial/CancelSignal.h"
#include "settingsfile/SettingsRecord.h"
#include "setup/FlowmeterLine.h"
#include "setup/SetupForm.h"
#include "setup/SetupWindow.h"

class QAction;
class QComboBox;
class QContextMenuEvent;
class QCloseEvent;

namespace zqv {

// The main window: the setup form in its controls (template 102), the buttons that run the
// operations and open the other dialogs, and the prompt before closing with unsent edits.
// It is the setup operations' window: they reach the controls only through SetupWindow.
// An operation runs on the window's thread, its exchanges on another (BackgroundLine), so the
// window keeps painting; meanwhile its input is dropped, its title shows the progress, and
// Escape or the close box cancel the operation.
class CZQVsetupDlg : public TemplateDialog, private SetupWindow {
    Q_OBJECT
public:
    explicit CZQVsetupDlg(QWidget* parent = nullptr);
    ~CZQVsetupDlg() override;

    SetupForm& form() { return m_form; }

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // SetupWindow
    void TakeForm(FormTexts& form) override;
    void ShowForm(const FormTexts& form) override;
    void EnableControl(int control, bool enable) override;
    int FindListItem(int list, std::string_view text) override;
    void AddListItem(int list, std::string_view text) override;
    void RemoveListItem(int list, int index) override;
    void SelectNoListItem(int list) override;
    MessageAnswer ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons,
                              std::string_view detail = {}) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    int StoredPort() override;
    void ShowProgress(const Progress& progress) override;
    // Appends the record of a Send or Restore defaults that wrote to the flowmeter.
    void SettingsOperationEnded(Activity activity, const FormTexts& asked,
                                SavedSettings saved) override;

    // Runs one of the form's operations with the window's input held off and the cancel
    // armed; a close asked for meanwhile follows it, under the usual closing rules.
    void RunOperation(const std::function<void()>& operation);
    void CancelOperation();

    void ConnectControls();
    void LabelInputs();
    QComboBox* List(int control) const;
    // True when the window may close: no unsent edits, or the user said Yes.
    bool ConfirmClose();
    void OnCloseButton();
    void OnAbout();
    // Settings files: Save writes the form as the last Read left it; Open puts a file's
    // settings into the inputs as the user would, and sends nothing.
    void OnSaveSettings();
    void OnOpenSettings();
    // Both need a Read first.
    void UpdateFileActions();
    // Puts settings into the inputs as the user would, after the checks of a settings file
    // and against the last Read: settings the flowmeter read cannot take are refused, and
    // another flowmeter's are loaded only when the user says so.
    FormLoad LoadIntoForm(const SettingsRecord& record);
    void OnHistory();
    void OnSaveLastRecord();

    // Declared in the order they are built: each takes the one before.
    CancelSignal m_cancel;
    PortLine m_portLine{m_cancel.token()};
    BackgroundLine m_line{m_portLine};
    RecordingLine m_recording{m_line};
    SetupForm m_form;
    BusyInputFilter m_busyInput{*this, [this] { CancelOperation(); }};
    QString m_title;
    Activity m_lastActivity = Activity::None;  // of the operation running or last run
    bool m_operationRunning = false;
    bool m_closeAfterOperation = false;
    int m_waitCursorDepth = 0;
    QAction* m_saveAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_historyAction = nullptr;
    // The record of the last Send or Restore defaults that wrote anything, as the history
    // keeps it, for the context menu's "Save Record as PDF..."; empty before the first.
    QAction* m_lastRecordAction = nullptr;
    std::optional<HistoryRecord> m_lastChange;
    // What the flowmeter held as the running operation began: what a change changed from.
    KnownFlowmeter m_known;
};

}  // namespace zqv
