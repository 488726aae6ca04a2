#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "protocol/Queries.h"
#include "protocol/Vocabulary.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/NotFoundCause.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"
#include "setup/TemporarySampleRate.h"

namespace zqv {
namespace {

// A list whose query failed or answered something unknown shows no item: the pick of the
// flowmeter read before would otherwise stay selected and go out with the next Send to this
// one, which never said it has it.
void ShowNothingUnread(SetupWindow& window, int list, const std::string& decoded)
{
    if (decoded.empty()) window.SelectNoListItem(list);
}

// The probe, the rate query, 2 ms, nine queries up to the gas, the scroll mode, the rate put back.
constexpr int kReadSteps = 14;

}  // namespace

// The fields a Read fills. One that a cancelled Read did not reach is emptied, as a failed
// query empties its own: what the flowmeter read before showed there must not go out to this
// one with the next Send.
class UnreadFields {
public:
    void Reached(std::string FormTexts::*field) { std::erase(m_unread, field); }
    bool IsUnread(std::string FormTexts::*field) const
    {
        return std::find(m_unread.begin(), m_unread.end(), field) != m_unread.end();
    }
    // An identity label keeps its caption alone, as when the window starts; the other fields
    // are emptied.
    void Empty(FormTexts& form) const
    {
        for (std::string FormTexts::*field : m_unread) form.*field = std::string(CaptionOf(field));
    }

private:
    static std::string_view CaptionOf(std::string FormTexts::*field)
    {
        if (field == &FormTexts::m_serialNumber) return text::kSerialNumberCaption;
        if (field == &FormTexts::m_modelNumber) return text::kModelNumberCaption;
        if (field == &FormTexts::m_calDate) return text::kCalDateCaption;
        return {};
    }

    std::vector<std::string FormTexts::*> m_unread{
        &FormTexts::m_sampleRate, &FormTexts::m_serialNumber,      &FormTexts::m_modelNumber,
        &FormTexts::m_calDate,    &FormTexts::m_displayUpdateRate, &FormTexts::m_analogSpan,
        &FormTexts::m_analogZero, &FormTexts::m_flowUnits,         &FormTexts::m_gas,
        &FormTexts::m_o2Percent,  &FormTexts::m_scrollMode,        &FormTexts::m_scrollRate,
    };
};

void SetupForm::ReadSettings()
{
    if (m_busy) return;
    FlagScope busy(m_busy);
    m_report = {};
    ProgressScope progress(m_line, Activity::Reading, kReadSteps);
    ReadFromFlowmeter();
}

void SetupForm::WithFlowmeter(const std::function<void()>& read)
{
    WaitCursorScope waitCursor(m_window);
    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) {
        ShowFlowmeterNotFound(m_window, NoPortChosenCause());
        return;
    }
    TakeForm();
    PortCloser portCloser(m_line, m_port);
    if (ConnectFlowmeter(portNumber) != Connection::Connected) return;
    read();
}

void SetupForm::ReadFromFlowmeter()
{
    WithFlowmeter([this] { ReadConnected(); });
}

void SetupForm::ReadConnected()
{
    m_modified = false;

    TemporarySampleRate sampleRate(m_line, m_port);
    UnreadFields unread;
    ReadValues(sampleRate, unread);
    sampleRate.PutBack();
    NoteSampleRate(sampleRate);
    NoteLine();
    if (m_line.cancelled()) {
        // The fields read so far stay, the others are emptied (the identity labels keep their
        // captions); the inputs keep their state, and nothing is left to send.
        unread.Empty(*this);
        ShowForm();
        for (const auto& [list, field] :
             {std::pair{control::kUnitsList, &FormTexts::m_flowUnits},
              std::pair{control::kGasList, &FormTexts::m_gas},
              std::pair{control::kScrollModeList, &FormTexts::m_scrollMode}})
            if (unread.IsUnread(field)) m_window.SelectNoListItem(list);
        m_window.EnableControl(control::kSend, false);
        return;
    }

    m_window.EnableControl(control::kSend, false);
    for (int input : {control::kUnitsList, control::kGasList, control::kAnalogSpan,
                      control::kSampleRate, control::kDisplayUpdateRate, control::kAnalogZero})
        m_window.EnableControl(input, true);
}

void SetupForm::ReadValues(TemporarySampleRate& sampleRate, UnreadFields& unread)
{
    // A failed query leaves its reply empty and the read goes on; a cancelled one ends it,
    // with its field unread.
    const auto ask = [this](std::string_view command, std::string& reply) {
        return m_line.Query(m_port, command, reply) != QueryResult::Cancelled;
    };
    const auto readInto = [&](std::string_view command, std::string FormTexts::*field,
                              std::string_view caption = {}) {
        std::string reply;
        if (!ask(command, reply)) return false;
        this->*field = caption.empty() ? reply : std::string(caption) + '\r' + reply;
        unread.Reached(field);
        return true;
    };
    // Fields decoded from more than one reply, or two fields from one reply.
    const auto reached = [&](auto... fields) { (unread.Reached(fields), ...); };

    if (m_line.cancelled()) return;
    m_sampleRate = sampleRate.reply();
    m_sampleRateFoundFast = sampleRate.foundFast();
    reached(&FormTexts::m_sampleRate);
    ShowForm();
    sampleRate.SetFast();
    if (m_line.cancelled()) return;

    if (!readInto(query::kSerialNumber, &FormTexts::m_serialNumber, text::kSerialNumberCaption) ||
        !readInto(query::kModelNumber, &FormTexts::m_modelNumber, text::kModelNumberCaption) ||
        !readInto(query::kCalDate, &FormTexts::m_calDate, text::kCalDateCaption))
        return;
    const std::string modelNumber = m_modelNumber.substr(text::kModelNumberCaption.size() + 1);
    ShowForm();

    if (!readInto(query::kDisplayUpdateRate, &FormTexts::m_displayUpdateRate) ||
        !readInto(query::kAnalogSpan, &FormTexts::m_analogSpan) ||
        !readInto(query::kAnalogZero, &FormTexts::m_analogZero))
        return;

    std::string unitsLetter;
    std::string scaleDigit;
    if (!ask(query::kUnitsBasis, unitsLetter)) return;
    // Only a flowmeter with cm3/min units answers the scale query.
    bool offersCm3Units = false;
    switch (m_line.Query(m_port, query::kUnitsScale, scaleDigit)) {
    case QueryResult::Cancelled: return;
    case QueryResult::NoAnswer:
        RemoveCm3Units(m_window);
        scaleDigit = "0";
        break;
    case QueryResult::Answered:
        offersCm3Units = true;
        OfferCm3Units(m_window);
        break;
    }
    m_flowUnits = DecodeFlowUnits(unitsLetter, scaleDigit);
    reached(&FormTexts::m_flowUnits);
    ShowNothingUnread(m_window, control::kUnitsList, m_flowUnits);
    ShowForm();

    std::string gasReply;
    if (!ask(query::kGas, gasReply)) return;
    DecodedGas gas = DecodeGas(gasReply);
    m_gas = std::move(gas.gas);
    m_o2Percent = std::move(gas.o2Percent);
    reached(&FormTexts::m_gas, &FormTexts::m_o2Percent);
    ShowNothingUnread(m_window, control::kGasList, m_gas);

    const bool hasScrollModes = HasScrollModes(modelNumber);
    if (hasScrollModes) {
        m_window.EnableControl(control::kScrollModeList, true);
        std::string scrollReply;
        if (!ask(query::kScrollMode, scrollReply)) return;
        DecodedScrollMode scroll = DecodeScrollMode(scrollReply);
        m_scrollMode = std::move(scroll.mode);
        m_scrollRate = std::move(scroll.rate);
        m_window.EnableControl(control::kScrollRate, scroll.rateApplies);
    } else {
        m_scrollMode.clear();
        m_scrollRate.clear();
        m_window.EnableControl(control::kScrollModeList, false);
        m_window.EnableControl(control::kScrollRate, false);
    }
    reached(&FormTexts::m_scrollMode, &FormTexts::m_scrollRate);
    ShowNothingUnread(m_window, control::kScrollModeList, m_scrollMode);
    ShowForm();
    m_lastRead =
        ReadFindings{*this, hasScrollModes, offersCm3Units, std::chrono::system_clock::now()};
}

}  // namespace zqv
