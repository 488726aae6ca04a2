#pragma once

#include <QDialog>

#include "DialogBuilder.h"

namespace zqv {

// A modal dialog made from a dialog template: its controls are built at construction and
// found by number; OnInitDialog runs once, just before the dialog first shows, and the dialog
// is then sized anew to the texts it has set.
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(int templateId, QWidget* parent = nullptr);

    // Runs the dialog modally; QDialog::Accepted for OK, QDialog::Rejected for Cancel.
    int DoModal();

    QWidget* GetDlgItem(int controlId) const { return FindControl(*this, controlId); }

    template <class Widget>
    Widget* GetDlgItemAs(int controlId) const
    {
        return FindControlAs<Widget>(*this, controlId);
    }

protected:
    // True lets the focus go to the first enabled tab stop; false means the dialog set the
    // focus itself.
    virtual bool OnInitDialog() { return true; }

    void showEvent(QShowEvent* event) override;

private:
    void FocusFirstTabStop();

    bool m_initialised = false;
};

}  // namespace zqv
