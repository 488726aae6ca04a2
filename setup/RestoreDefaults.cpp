#include "protocol/SettingCommands.h"
#include "setup/FormMessages.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"

namespace zqv {

namespace {
// The probe, DEFAULT and SAVE, then the fourteen of the read.
constexpr int kRestoreSteps = 17;
}  // namespace

SavedSettings SetupForm::RestoreDefaults()
{
    if (m_busy) return SavedSettings::NotChanged;
    FlagScope busy(m_busy);
    m_report = {};

    // Without a chosen port the Default button does nothing at all.
    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) return SavedSettings::NotChanged;
    if (!Confirm(m_window, text::kConfirmDefaults)) return SavedSettings::NotChanged;

    const SavedSettings saved = RestoreAndReadBack(portNumber);
    m_window.SettingsOperationEnded(Activity::RestoringDefaults, *this, saved);
    ShowSaveOutcome(m_window, saved, m_line.cancelled());
    return saved;
}

// A cancel before the save went out leaves the form's unsent edits; once the save has gone
// out, the read back shows what the flowmeter holds, unless the cancel spares it.
SavedSettings SetupForm::RestoreAndReadBack(int portNumber)
{
    ProgressScope progress(m_line, Activity::RestoringDefaults, kRestoreSteps);
    WaitCursorScope waitCursor(m_window);
    TakeForm();
    SavedSettings saved = SavedSettings::NotChanged;
    {
        PortCloser portCloser(m_line, m_port);
        if (ConnectFlowmeter(portNumber) != Connection::Connected) return saved;
        const bool modifiedBefore = m_modified;
        m_modified = false;
        // A refusal changes nothing on the wire: SAVE still follows, and the read back shows
        // what the flowmeter kept. It is told once the read back is done.
        m_report.defaultsRefused = m_line.Send(m_port, command::kDefault) == CommandResult::Refused;
        saved = Save(m_line, m_port);
        NoteLine();
        if (saved == SavedSettings::NotChanged) {
            m_modified = modifiedBefore;
            return saved;
        }
        if (m_line.cancelled()) return saved;
    }  // the port is closed here; the read opens it afresh
    ReadFromFlowmeter();
    return saved;
}

}  // namespace zqv
