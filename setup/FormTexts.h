#pragma once

#include <string>

namespace zqv {

// The twelve texts of the setup form, each bound to one control of the main window, in
// their order of declaration (the order in which the transfers visit them). Byte strings:
// whatever the flowmeter sent survives a show and a take.
struct FormTexts {
    std::string m_gas;                // list 1006
    std::string m_calDate;            // label 1010
    std::string m_flowUnits;          // list 1018
    std::string m_analogSpan;         // edit 1004
    std::string m_sampleRate;         // edit 1000
    std::string m_displayUpdateRate;  // edit 1002
    std::string m_analogZero;         // edit 1005
    std::string m_modelNumber;        // label 1009
    std::string m_serialNumber;       // label 1008
    std::string m_o2Percent;          // edit 1007
    std::string m_scrollMode;         // list 1014
    std::string m_scrollRate;         // edit 1016
    bool operator==(const FormTexts&) const = default;
};

}  // namespace zqv
