/*
 * Builds the About dialog from its template, adding nothing further.
 */
#include "CAboutDlg.h"

#include "res/DialogTemplate.h"

namespace zqv {

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(res::kAboutDialog, parent) {}

}  // namespace zqv
