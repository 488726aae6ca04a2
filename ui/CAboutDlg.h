#pragma once

#include "ui/builder/TemplateDialog.h"

namespace zqv {

// The About dialog: the application's icon, its version line and OK.
class CAboutDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace zqv
