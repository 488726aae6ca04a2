#include "protocol/SettingCommands.h"
#include "setup/FormMessages.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"

namespace zqv {

void SetupForm::RestoreDefaults()
{
    if (m_busy) return;
    FlagScope busy(m_busy);

    // Without a chosen port the Default button does nothing at all.
    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) return;
    if (!Confirm(m_window, text::kConfirmDefaults)) return;

    WaitCursorScope waitCursor(m_window);
    TakeForm();
    {
        PortCloser portCloser(m_line, m_port);
        if (!ConnectFlowmeter(portNumber)) return;
        m_modified = false;
        m_line.Send(m_port, command::kDefault);
        m_line.Send(m_port, command::kSave);
    }  // the port is closed here; the read opens it afresh
    ReadFromFlowmeter();
}

}  // namespace zqv
