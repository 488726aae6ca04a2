#include "TemplateDialog.h"

#include <QShowEvent>

namespace zqv {

TemplateDialog::TemplateDialog(int templateId, QWidget* parent) : QDialog(parent)
{
    const bool built = BuildDialog(*this, templateId);
    Q_ASSERT_X(built, "TemplateDialog", "no dialog template of that number");
    Q_UNUSED(built);
}

int TemplateDialog::DoModal()
{
    return exec();
}

void TemplateDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised && !event->spontaneous()) {
        m_initialised = true;
        const bool focusFirst = OnInitDialog();
        // The dialog has now set its own texts, which the template did not know.
        const QSize templateSize = size();
        FitDialogToTexts(*this);
        if (size() != templateSize) adjustPosition(parentWidget());
        if (focusFirst) FocusFirstTabStop();
    }
    QDialog::showEvent(event);
}

void TemplateDialog::FocusFirstTabStop()
{
    // The children are in template order, which is the tab order.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->isHidden()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace zqv
