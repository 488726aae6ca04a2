#include "protocol/SettingCommands.h"
#include "setup/FormMessages.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"

namespace zqv {

namespace {
// The probe, DEFAULT and SAVE, then the fourteen of the read.
constexpr int kRestoreSteps = 17;
}  // namespace

void SetupForm::RestoreDefaults()
{
    if (m_busy) return;
    FlagScope busy(m_busy);

    // Without a chosen port the Default button does nothing at all.
    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) return;
    if (!Confirm(m_window, text::kConfirmDefaults)) return;

    if (RestoreAndReadBack(portNumber) == Ending::Cancelled) ShowCancelledNothingSaved(m_window);
}

// Cancelled only when the cancel came before the save went out; a cancel of the read that
// follows is the read's (the defaults are saved by then).
Ending SetupForm::RestoreAndReadBack(int portNumber)
{
    ProgressScope progress(m_line, Activity::RestoringDefaults, kRestoreSteps);
    WaitCursorScope waitCursor(m_window);
    TakeForm();
    {
        PortCloser portCloser(m_line, m_port);
        switch (ConnectFlowmeter(portNumber)) {
        case Connection::NotFound: return Ending::Completed;
        case Connection::Cancelled: return Ending::Cancelled;
        case Connection::Connected: break;
        }
        const bool modifiedBefore = m_modified;
        m_modified = false;
        if (m_line.Send(m_port, command::kDefault) == CommandResult::Cancelled) {
            m_modified = modifiedBefore;  // the form still holds what the user had not sent
            return Ending::Cancelled;
        }
        // Once the save has gone out, a cancel only spares the read.
        if (m_line.Send(m_port, command::kSave) == CommandResult::Cancelled)
            return Ending::Completed;
    }  // the port is closed here; the read opens it afresh
    ReadFromFlowmeter();
    return Ending::Completed;
}

}  // namespace zqv
