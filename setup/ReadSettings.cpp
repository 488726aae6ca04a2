#include <string>

#include "protocol/Queries.h"
#include "protocol/Vocabulary.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/NotFoundCause.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"

namespace zqv {

void SetupForm::ReadSettings()
{
    if (m_busy) return;
    FlagScope busy(m_busy);
    ReadFromFlowmeter();
}

void SetupForm::ReadFromFlowmeter()
{
    WaitCursorScope waitCursor(m_window);
    const int portNumber = m_window.StoredPort();
    if (!IsPortNumber(portNumber)) {
        ShowFlowmeterNotFound(m_window, NoPortChosenCause());
        return;
    }
    TakeForm();
    PortCloser portCloser(m_line, m_port);
    if (!ConnectFlowmeter(portNumber)) return;
    m_modified = false;

    auto ask = [this](std::string_view command) {
        std::string reply;
        m_line.Query(m_port, command, reply);  // a failed query leaves the reply empty
        return reply;
    };

    TemporarySampleRate sampleRate(m_line, m_port);
    m_sampleRate = sampleRate.reply();
    ShowForm();
    sampleRate.SetFast();

    m_serialNumber = std::string(text::kSerialNumberLabel) + ask(query::kSerialNumber);
    const std::string modelNumber = ask(query::kModelNumber);
    m_modelNumber = std::string(text::kModelNumberLabel) + modelNumber;
    m_calDate = std::string(text::kCalDateLabel) + ask(query::kCalDate);
    ShowForm();

    m_displayUpdateRate = ask(query::kDisplayUpdateRate);
    m_analogSpan = ask(query::kAnalogSpan);
    m_analogZero = ask(query::kAnalogZero);

    const std::string unitsLetter = ask(query::kUnitsBasis);
    std::string scaleDigit;
    // Only a flowmeter with cm3/min units answers the scale query.
    if (m_line.Query(m_port, query::kUnitsScale, scaleDigit) == QueryResult::NoAnswer) {
        RemoveCm3Units(m_window);
        scaleDigit = "0";
    } else {
        OfferCm3Units(m_window);
    }
    m_flowUnits = DecodeFlowUnits(unitsLetter, scaleDigit);
    ShowForm();

    DecodedGas gas = DecodeGas(ask(query::kGas));
    m_gas = std::move(gas.gas);
    m_o2Percent = std::move(gas.o2Percent);

    m_flowmeterHasScrollModes = HasScrollModes(modelNumber);
    if (m_flowmeterHasScrollModes) {
        m_window.EnableControl(control::kScrollModeList, true);
        DecodedScrollMode scroll = DecodeScrollMode(ask(query::kScrollMode));
        m_scrollMode = std::move(scroll.mode);
        m_scrollRate = std::move(scroll.rate);
        m_window.EnableControl(control::kScrollRate, scroll.rateApplies);
    } else {
        m_scrollMode.clear();
        m_scrollRate.clear();
        m_window.EnableControl(control::kScrollModeList, false);
        m_window.EnableControl(control::kScrollRate, false);
    }
    ShowForm();

    sampleRate.PutBack();

    m_window.EnableControl(control::kSend, false);
    for (int input : {control::kUnitsList, control::kGasList, control::kAnalogSpan,
                      control::kSampleRate, control::kDisplayUpdateRate, control::kAnalogZero})
        m_window.EnableControl(input, true);
}

}  // namespace zqv
