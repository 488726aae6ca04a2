#pragma once

#include "TemplateDialog.h"
#include "setup/FlowmeterLine.h"
#include "setup/SetupForm.h"
#include "setup/SetupWindow.h"

class QComboBox;
class QContextMenuEvent;
class QCloseEvent;

namespace zqv {

// The main window: the setup form in its controls (template 102), the buttons that run the
// operations and open the other dialogs, and the prompt before closing with unsent edits.
// It is the setup operations' window: they reach the controls only through SetupWindow.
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
    MessageAnswer ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons,
                              std::string_view detail = {}) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    int StoredPort() override;

    void ConnectControls();
    void LabelInputs();
    QComboBox* List(int control) const;
    // True when the window may close: no unsent edits, or the user said Yes.
    bool ConfirmClose();
    void OnCloseButton();
    void OnAbout();

    PortLine m_line;
    SetupForm m_form;
    int m_waitCursorDepth = 0;
};

}  // namespace zqv
