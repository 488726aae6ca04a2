#include <string>

#include "protocol/Queries.h"
#include "protocol/Vocabulary.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/NotFoundCause.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"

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

void SetupForm::ReadSettings()
{
    if (m_busy) return;
    FlagScope busy(m_busy);
    ProgressScope progress(m_line, Activity::Reading, kReadSteps);
    ReadFromFlowmeter();
}

Ending SetupForm::ReadFromFlowmeter()
{
    WaitCursorScope waitCursor(m_window);
    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) {
        ShowFlowmeterNotFound(m_window, NoPortChosenCause());
        return Ending::Completed;
    }
    TakeForm();
    PortCloser portCloser(m_line, m_port);
    switch (ConnectFlowmeter(portNumber)) {
    case Connection::NotFound: return Ending::Completed;
    case Connection::Cancelled: return Ending::Cancelled;
    case Connection::Connected: break;
    }
    m_modified = false;

    TemporarySampleRate sampleRate(m_line, m_port);
    if (!ReadValues(sampleRate)) {
        // The fields read so far stay; the inputs keep their state, and nothing is left to send.
        sampleRate.PutBackAfterCancel();
        ShowForm();
        m_window.EnableControl(control::kSend, false);
        return Ending::Cancelled;
    }
    sampleRate.PutBack();

    m_window.EnableControl(control::kSend, false);
    for (int input : {control::kUnitsList, control::kGasList, control::kAnalogSpan,
                      control::kSampleRate, control::kDisplayUpdateRate, control::kAnalogZero})
        m_window.EnableControl(input, true);
    return Ending::Completed;
}

bool SetupForm::ReadValues(TemporarySampleRate& sampleRate)
{
    // A failed query leaves its reply empty and the read goes on; a cancelled one ends it,
    // with its field as it was.
    const auto ask = [this](std::string_view command, std::string& reply) {
        return m_line.Query(m_port, command, reply) != QueryResult::Cancelled;
    };
    const auto readInto = [&](std::string_view command, std::string& field,
                              std::string_view label = {}) {
        std::string reply;
        if (!ask(command, reply)) return false;
        field = std::string(label) + reply;
        return true;
    };

    if (m_line.cancelled()) return false;
    m_sampleRate = sampleRate.reply();
    ShowForm();
    sampleRate.SetFast();
    if (m_line.cancelled()) return false;

    std::string modelNumber;
    if (!readInto(query::kSerialNumber, m_serialNumber, text::kSerialNumberLabel) ||
        !ask(query::kModelNumber, modelNumber))
        return false;
    m_modelNumber = std::string(text::kModelNumberLabel) + modelNumber;
    if (!readInto(query::kCalDate, m_calDate, text::kCalDateLabel)) return false;
    ShowForm();

    if (!readInto(query::kDisplayUpdateRate, m_displayUpdateRate) ||
        !readInto(query::kAnalogSpan, m_analogSpan) || !readInto(query::kAnalogZero, m_analogZero))
        return false;

    std::string unitsLetter;
    std::string scaleDigit;
    if (!ask(query::kUnitsBasis, unitsLetter)) return false;
    // Only a flowmeter with cm3/min units answers the scale query.
    bool offersCm3Units = false;
    switch (m_line.Query(m_port, query::kUnitsScale, scaleDigit)) {
    case QueryResult::Cancelled: return false;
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
    ShowNothingUnread(m_window, control::kUnitsList, m_flowUnits);
    ShowForm();

    std::string gasReply;
    if (!ask(query::kGas, gasReply)) return false;
    DecodedGas gas = DecodeGas(gasReply);
    m_gas = std::move(gas.gas);
    m_o2Percent = std::move(gas.o2Percent);
    ShowNothingUnread(m_window, control::kGasList, m_gas);

    const bool hasScrollModes = HasScrollModes(modelNumber);
    if (hasScrollModes) {
        m_window.EnableControl(control::kScrollModeList, true);
        std::string scrollReply;
        if (!ask(query::kScrollMode, scrollReply)) return false;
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
    ShowNothingUnread(m_window, control::kScrollModeList, m_scrollMode);
    ShowForm();
    m_lastRead =
        ReadFindings{*this, hasScrollModes, offersCm3Units, std::chrono::system_clock::now()};
    return true;
}

}  // namespace zqv
