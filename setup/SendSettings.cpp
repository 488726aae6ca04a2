#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "protocol/FormNumber.h"
#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/NotFoundCause.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"
#include "setup/TemporarySampleRate.h"

namespace zqv {

namespace {

// The numbers whose ranges leave out 0 are not sent when their text reads as 0 (empty,
// "Out of range.", a former refusal); the analog zero, whose range holds 0, is sent whenever
// its text begins with a number.
std::optional<int> NonZeroNumber(std::string_view text)
{
    const int value = ReadFormNumber(text);
    return value != 0 ? std::optional<int>(value) : std::nullopt;
}

// The probe, the rate query, 2 ms, three numbers, two units commands, the gas, the scroll
// mode, the sample rate and the save.
constexpr int kSendSteps = 12;

// One Send's setting commands over the form's open port; a refusal is marked in the form.
// Once the line is cancelled nothing more goes out and nothing more is marked: a cancel is
// not a refusal.
class SettingsSender {
public:
    SettingsSender(OperationLine& line, CommPort& port, SetupWindow& window, FormTexts& form)
        : m_line(line), m_port(port), m_window(window), m_form(form)
    {
    }

    // True when the flowmeter took the command.
    bool Command(std::string_view command)
    {
        return m_line.Send(m_port, command) == CommandResult::Acknowledged;
    }

    // True when the flowmeter took the number; nothing is sent without one.
    bool Number(std::string& field, std::optional<int> value, std::string (*build)(int))
    {
        if (!value) return false;
        if (Command(build(*value))) return true;
        if (!m_line.cancelled()) field = text::kOutOfRange;
        return false;
    }

    void Units()
    {
        const std::optional<UnitsCommands> units = UnitsCommandsFor(m_form.m_flowUnits);
        if (!units) return;
        Command(units->basis);
        // A flowmeter without cm3/min refuses SDU1: the list loses those units and the form
        // falls back to litres on the same basis, with the display scale left as it was.
        if (!Command(units->scale) && units->scale == command::kCm3Scale && !m_line.cancelled()) {
            RemoveCm3Units(m_window);
            m_form.m_flowUnits =
                m_form.m_flowUnits == kStandardCm3 ? kStandardLitres : kVolumetricLitres;
        }
    }

    void Gas()
    {
        const bool mixture = m_form.m_gas == kAirOxygenMixture;
        const int o2Percent =
            std::clamp(ReadFormNumber(m_form.m_o2Percent), kMinO2Percent, kMaxO2Percent);
        const std::optional<std::string> command = GasCommandFor(m_form.m_gas, o2Percent);
        const bool refused = command && !Command(*command);
        if (m_line.cancelled()) return;
        if (mixture) m_form.m_o2Percent = std::to_string(o2Percent);
        MarkChoice(control::kGasList, refused, m_form.m_gas, m_form.m_o2Percent);
    }

    void ScrollMode()
    {
        const int scrollRate = std::clamp(ReadFormNumber(m_form.m_scrollRate), 1, 9);
        const std::string command = ScrollModeCommandFor(m_form.m_scrollMode, scrollRate);
        // A text that names no mode sends nothing, as a gas text that names no gas does. A
        // flowmeter without scroll modes gets none: its Read left the list with no item.
        const bool refused = !command.empty() && !Command(command);
        if (m_line.cancelled()) return;
        MarkChoice(control::kScrollModeList, refused, m_form.m_scrollMode, m_form.m_scrollRate);
    }

private:
    // A refused choice becomes "Unavailable" (one such item in its list) and its companion
    // box is emptied; otherwise the list's "Unavailable" item goes unless it is the choice.
    void MarkChoice(int list, bool refused, std::string& choice, std::string& companion)
    {
        if (refused) {
            AddListItemOnce(m_window, list, text::kUnavailable);
            choice = text::kUnavailable;
            companion.clear();
        } else if (choice != text::kUnavailable) {
            RemoveListItem(m_window, list, text::kUnavailable);
        }
    }

    OperationLine& m_line;
    CommPort& m_port;
    SetupWindow& m_window;
    FormTexts& m_form;
};

}  // namespace

SavedSettings SetupForm::SendSettings()
{
    if (m_busy) return SavedSettings::NotChanged;
    FlagScope busy(m_busy);
    m_report = {};

    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) {
        ShowFlowmeterNotFound(m_window, NoPortChosenCause());
        return SavedSettings::NotChanged;
    }
    TakeForm();
    if (m_gas == kAirOxygenMixture && m_o2Percent.empty()) {
        m_window.ShowMessage(text::kO2PercentMissing, MessageIcon::Information, MessageButtons::Ok);
        return SavedSettings::NotChanged;
    }
    if (!Confirm(m_window, text::kConfirmSend)) return SavedSettings::NotChanged;

    const FormTexts asked = *this;
    const SavedSettings saved = SendToFlowmeter(portNumber);
    m_window.SettingsOperationEnded(Activity::Sending, asked, saved);
    // After a lost line the window's own warning says what became of the save.
    if (!m_report.lineLost) ShowSaveOutcome(m_window, saved, m_line.cancelled());
    return saved;
}

SavedSettings SetupForm::SendToFlowmeter(int portNumber)
{
    ProgressScope progress(m_line, Activity::Sending, kSendSteps);
    WaitCursorScope waitCursor(m_window);
    PortCloser portCloser(m_line, m_port);
    if (ConnectFlowmeter(portNumber) != Connection::Connected) return SavedSettings::NotChanged;
    // Unsent edits stay unsent when the save never goes out.
    const bool modifiedBefore = m_modified;
    m_modified = false;

    SettingsSender send(m_line, m_port, m_window, *this);
    TemporarySampleRate sampleRate(m_line, m_port);
    sampleRate.SetFast();

    send.Number(m_displayUpdateRate, NonZeroNumber(m_displayUpdateRate), DisplayUpdateRateCommand);
    send.Number(m_analogSpan, NonZeroNumber(m_analogSpan), AnalogSpanCommand);
    send.Number(m_analogZero, LeadingNumber(m_analogZero), AnalogZeroCommand);
    send.Units();
    send.Gas();
    send.ScrollMode();
    const bool rateTaken =
        send.Number(m_sampleRate, NonZeroNumber(m_sampleRate), SampleRateCommand);
    if (rateTaken)
        sampleRate.Replaced();
    else
        sampleRate.PutBack();
    NoteSampleRate(sampleRate);
    // SAVE would keep 2 ms for good: never while it may still be set, nor on the ground of a
    // 2 found that may be left from before (see TemporarySampleRate). A cancel, also one that
    // comes between two exchanges, keeps the save back too. On a lost line the save fails at
    // once like every command before it, and the Send ends as it always has.
    const bool rateReadFast = m_sampleRateFoundFast && sampleRate.foundFast() &&
                              std::atoi(m_sampleRate.c_str()) == TemporarySampleRate::kFastRate;
    const bool rateChosen = rateTaken && !rateReadFast;
    m_report.saveWithheld = !m_line.cancelled() && !m_port.lineLost() &&
                            (sampleRate.mayBeLeftFast() || (!rateChosen && sampleRate.foundFast()));
    if (m_report.saveWithheld) m_sampleRateFoundFast = false;
    const SavedSettings saved =
        m_report.saveWithheld ? SavedSettings::NotChanged : Save(m_line, m_port);
    NoteLine();

    ShowForm();
    if (saved == SavedSettings::NotChanged)
        m_modified = modifiedBefore;  // the form keeps its edits
    else
        m_window.EnableControl(control::kSend, false);
    return saved;
}

}  // namespace zqv
