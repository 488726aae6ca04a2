/*
 * Holds the steps the form's three operations share, and its reactions to the user's edits. Both
 * transfers raise m_transferring, so notifications the controls send back meanwhile are dropped
 * instead of counting as edits. ConnectFlowmeter must succeed before an operation's own queries or
 * commands go out; the Note methods then gather into m_report what those exchanges left behind.
 */
#include "setup/SetupForm.h"

#include "setup/NotFoundCause.h"

#include "protocol/Vocabulary.h"
#include "setup/FlowmeterLine.h"
#include "protocol/VocabularyCodes.h"
#include "setup/Controls.h"
#include "setup/OperationFrame.h"
#include "setup/TemporarySampleRate.h"

namespace zqv {

SetupForm::SetupForm(SetupWindow& window, FlowmeterLine& line)
    : m_window(window), m_line(line, window)
{
}

void SetupForm::NoteLine()
{
    // Kept once true: RestoreDefaults notes the line after its save and again in the read back,
    // and the second note must not erase a loss found by the first.
    m_report.lineLost = m_report.lineLost || m_port.lineLost();
}

void SetupForm::NoteSampleRate(const TemporarySampleRate& sampleRate)
{
    if (sampleRate.mayBeLeftFast()) m_report.rateNotPutBack = sampleRate.rateFound();
}

void SetupForm::TakeForm()
{
    FlagScope transferring(m_transferring);
    m_window.TakeForm(*this);
}

void SetupForm::ShowForm()
{
    FlagScope transferring(m_transferring);
    m_window.ShowForm(*this);
}

void SetupForm::MarkModified()
{
    m_modified = true;
    m_window.EnableControl(control::kSend, true);
}

void SetupForm::OnEditChanged()
{
    if (IgnoresNotifications()) return;
    MarkModified();
}

void SetupForm::OnUnitsPicked()
{
    if (IgnoresNotifications()) return;
    MarkModified();
}

void SetupForm::OnGasPicked()
{
    if (IgnoresNotifications()) return;
    // The new pick is only in the control so far; without this, m_gas below would still be the
    // previous choice.
    TakeForm();
    m_window.EnableControl(control::kO2Percent, m_gas == kAirOxygenMixture);
    MarkModified();
}

void SetupForm::OnScrollModePicked()
{
    if (IgnoresNotifications()) return;
    TakeForm();
    m_window.EnableControl(control::kScrollRate, !IsSingleParameterMode(m_scrollMode));
    MarkModified();
}

SetupForm::Connection SetupForm::ConnectFlowmeter(int portNumber)
{
    const auto baud = static_cast<std::uint32_t>(m_baudRate);
    OpenFailure probeFailure;
    switch (m_line.Probe(portNumber, baud, probeFailure)) {
    case Presence::Cancelled: return Connection::Cancelled;
    case Presence::NotFound:
        ShowFlowmeterNotFound(m_window, NotFoundCause(portNumber, probeFailure, baud));
        return Connection::NotFound;
    case Presence::Found: break;
    }
    // Probe was not given m_port, so this second open can still fail; its cause then comes from
    // m_port, not probeFailure.
    if (m_line.Open(m_port, portNumber, baud) == Opening::NotOpen) {
        ShowFlowmeterNotFound(m_window, NotFoundCause(portNumber, m_port.openFailure(), baud));
        m_line.Close(m_port);
        return Connection::NotFound;
    }
    return Connection::Connected;
}

}  // namespace zqv
