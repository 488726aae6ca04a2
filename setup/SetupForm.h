#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "serial/CommPort.h"
#include "setup/FormTexts.h"
#include "setup/OperationLine.h"

namespace zqv {

class FlowmeterLine;
class SetupWindow;
class TemporarySampleRate;
class UnreadFields;

// What a Send or Restore defaults did to the flowmeter's saved settings, and all that the user
// is told of them: SAVE was acknowledged; SAVE never went out; or SAVE went out and was
// refused, went unanswered, or the cancel came while its answer was awaited.
enum class SavedSettings { Saved, NotChanged, NotConfirmed };

// The line speed the form's port is opened at, and every search of the ports asks at.
inline constexpr std::int32_t kFormBaudRate = 38400;

// What the last Read, Send or Restore defaults met beside its saved settings, for the boxes
// the window shows after it (ShowOperationWarnings) and for every caller that reports it.
struct OperationReport {
    // The operation set the 2 ms sample rate and no rate since was acknowledged: the rate it
    // found, which the flowmeter may not have got back. 0 otherwise.
    int rateNotPutBack = 0;
    // A Send kept SAVE back, because the flowmeter may be at 2 ms: rateNotPutBack, or a rate
    // of 2 found while the form's own sample rate was not acknowledged.
    bool saveWithheld = false;
    // The flowmeter answered DEFAULT with an error line (SAVE still went out).
    bool defaultsRefused = false;
    // The line to the flowmeter was lost (CommPort::lineLost()): every exchange after it
    // failed at once, and nothing more reached the flowmeter.
    bool lineLost = false;
    bool operator==(const OperationReport&) const = default;
};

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
    // another of them is still running. Each shows its progress step by step; a cancel, at
    // any moment, ends it: no further setting command, never a save, the sample rate put back
    // when 2 ms may have been set. A cancelled Read empties every field it did not reach.
    // Send and Restore defaults say what became of the saved settings, and tell the user when
    // that is not what was asked.
    void ReadSettings();
    SavedSettings SendSettings();
    SavedSettings RestoreDefaults();

    // Who the flowmeter is, and nothing more: the frame of a Read (the probe, the port, the
    // not-found message, the wait cursor, the progress) around the serial-number,
    // model-number and calibration-date queries alone. No rate is set, no other field is
    // touched, lastRead() stays as it was, and m_modified too.
    void ReadIdentity();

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
    // Set afresh by each of the three operations.
    const OperationReport& lastReport() const { return m_report; }
    // The form's sample rate is one that somebody chose, not the 2 ms a Read found (which may
    // be left from an earlier operation), so a Send that sends it may save it.
    void SampleRateChosen() { m_sampleRateFoundFast = false; }

    CommPort m_port;
    const std::int32_t m_baudRate = kFormBaudRate;
    bool m_modified = false;

private:
    bool IgnoresNotifications() const { return m_transferring || m_busy; }
    void MarkModified();
    // The frame of the reads: the wait cursor, the stored port, the form taken, the probe and
    // the port opened (the not-found message when not), the port closed on every path out;
    // `read` runs in between, once the flowmeter answered and its port is open.
    void WithFlowmeter(const std::function<void()>& read);
    // The read itself, also the last step of RestoreDefaults; ReadConnected is its part once
    // the port is open.
    void ReadFromFlowmeter();
    void ReadConnected();
    // The queries of a read, into the form, up to the first that is cancelled.
    void ReadValues(TemporarySampleRate& sampleRate, UnreadFields& unread);
    // What the operation's exchanges left: the line, and the sample rate once put back.
    void NoteLine();
    void NoteSampleRate(const TemporarySampleRate& sampleRate);
    SavedSettings SendToFlowmeter(int portNumber);
    SavedSettings RestoreAndReadBack(int portNumber);
    // Probes the stored port, then opens m_port on it; shows the not-found message when no
    // flowmeter answered or the port did not open.
    enum class Connection { Connected, NotFound, Cancelled };
    Connection ConnectFlowmeter(int portNumber);

    SetupWindow& m_window;
    OperationLine m_line;
    bool m_transferring = false;
    bool m_busy = false;
    std::optional<ReadFindings> m_lastRead;
    OperationReport m_report;
    // The form's sample rate is the 2 ms the last Read found: no Send saves it on that ground
    // alone. The Send that keeps its save back for it clears this, so that sending again (the
    // user's own word) saves.
    bool m_sampleRateFoundFast = false;
};

}  // namespace zqv
