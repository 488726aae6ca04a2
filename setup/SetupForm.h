#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "serial/CommPort.h"
#include "setup/FormTexts.h"
#include "setup/OperationLine.h"

namespace zqv {

class FlowmeterLine;
class SetupWindow;
class TemporarySampleRate;
enum class Ending;

// The setup form: the twelve texts bound to the main window's controls (FormTexts), the flag
// for edits not yet sent, and the port through which the three operations talk to the
// flowmeter. The window owns one, runs the operations from its buttons and the change
// reactions from the user's edits; the form reaches the controls only through SetupWindow
// and the flowmeter only through FlowmeterLine.
class SetupForm : public FormTexts {
public:
    SetupForm(SetupWindow& window, FlowmeterLine& line);
    SetupForm(const SetupForm&) = delete;
    SetupForm& operator=(const SetupForm&) = delete;

    // The Read, Send and Default buttons. Each opens the port and closes it again before it
    // returns, shows what went wrong in a message box, and does nothing when called while
    // another of them is still running. Each shows its progress step by step; a cancelled
    // exchange ends it (no further setting command, never a save), with the sample rate put
    // back and the form as far as it got.
    void ReadSettings();
    void SendSettings();
    void RestoreDefaults();

    // Change reactions, for the user's own edits. A notification that arrives while the form
    // is being shown or taken, or while an operation runs, is dropped.
    void OnEditChanged();       // any of the six edits (1000, 1002, 1004, 1005, 1007, 1016)
    void OnUnitsPicked();       // the flow-units list (1018)
    void OnGasPicked();         // the gas list (1006)
    void OnScrollModePicked();  // the scroll-mode list (1014)

    // The two transfers between the texts and the controls.
    void TakeForm();
    void ShowForm();

    // What the last Read that reached the flowmeter found: the form as it left it, and what
    // the flowmeter offers. Empty until such a Read; a Read that found no flowmeter keeps the
    // one before. Settings files are written from it and checked against it.
    struct ReadFindings {
        FormTexts texts;
        bool hasScrollModes = false;
        bool offersCm3Units = false;
        std::chrono::system_clock::time_point at;
    };
    const std::optional<ReadFindings>& lastRead() const { return m_lastRead; }

    CommPort m_port;
    const std::int32_t m_baudRate = 38400;
    bool m_modified = false;

private:
    bool IgnoresNotifications() const { return m_transferring || m_busy; }
    void MarkModified();
    // The read itself, also the last step of RestoreDefaults.
    Ending ReadFromFlowmeter();
    // The queries of a read, into the form; false when one was cancelled.
    bool ReadValues(TemporarySampleRate& sampleRate);
    Ending SendToFlowmeter(int portNumber);
    Ending RestoreAndReadBack(int portNumber);
    // Probes the stored port, then opens m_port on it; shows the not-found message when no
    // flowmeter answered or the port did not open.
    enum class Connection { Connected, NotFound, Cancelled };
    Connection ConnectFlowmeter(int portNumber);

    SetupWindow& m_window;
    OperationLine m_line;
    bool m_transferring = false;
    bool m_busy = false;
    std::optional<ReadFindings> m_lastRead;
};

}  // namespace zqv
