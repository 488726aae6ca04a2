#pragma once

#include "TemplateDialog.h"
#include "res/DialogTemplate.h"

namespace zqv {

// The port-selection dialog: eight radio buttons "Comm 1" to "Comm 8" (controls 1020 to
// 1027). It shows the stored port and, on OK, stores the checked one in the profile
// (section "Settings", entry "CommPort"), or -1019 when none is checked. Cancel, Escape and
// the close box store nothing.
class CSettings : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kFirstPortButton = res::kFirstPortButton;
    static constexpr int kLastPortButton = res::kLastPortButton;

    explicit CSettings(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void accept() override;  // OK and Enter
};

}  // namespace zqv
