#pragma once

#include "setup/Controls.h"
#include "tests/support/FakeSetupWindow.h"

namespace zqv::testing {

// A set of entries that every model takes, typed and picked as the user would before Send.
inline void EnterForSend(FakeSetupWindow& window)
{
    window.controls.m_sampleRate = "100";
    window.controls.m_displayUpdateRate = "1000";
    window.controls.m_analogSpan = "150";
    window.controls.m_analogZero = "-5";
    window.controls.m_scrollRate = "3";
    window.Pick(control::kUnitsList, "Volumetric cm3/min");
    window.Pick(control::kGasList, "Oxygen");
    window.Pick(control::kScrollModeList, "Flow - Pressure");
}

}  // namespace zqv::testing
