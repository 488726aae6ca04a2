#include "CSettings.h"

#include "app/Profile.h"
#include "res/DialogTemplate.h"

namespace zqv {
namespace {

constexpr int kPortToButton = CSettings::kFirstPortButton - 1;  // port n is button n + 1019

}  // namespace

CSettings::CSettings(QWidget* parent) : TemplateDialog(res::kSettingsDialog, parent) {}

bool CSettings::OnInitDialog()
{
    const int port = GetProfileInt("Settings", "CommPort", 0);
    if (port >= 1 && port <= 8) {
        CheckRadioButton(*this, kFirstPortButton, kLastPortButton, port + kPortToButton);
    }
    return true;
}

void CSettings::accept()
{
    // No button checked gives 0 - 1019 = -1019, which every reader takes as no port chosen.
    const int port = GetCheckedRadioButton(*this, kFirstPortButton, kLastPortButton) - kPortToButton;
    WriteProfileInt("Settings", "CommPort", port);  // a failed write keeps the former value
    TemplateDialog::accept();
}

}  // namespace zqv
