#pragma once

#include <string_view>

namespace zqv::res {

inline constexpr int kAboutMenuString = 101;  // the system-menu item of the main window

// The main window's tooltips, one for each control that has one.
inline constexpr int kGasTipString = 103;
inline constexpr int kScrollModeTipString = 104;
inline constexpr int kUnitsTipString = 105;
inline constexpr int kO2PercentTipString = 106;
inline constexpr int kScrollRateTipString = 107;
inline constexpr int kAnalogSpanTipString = 108;
inline constexpr int kSampleRateTipString = 109;
inline constexpr int kDisplayUpdateRateTipString = 110;
inline constexpr int kAnalogZeroTipString = 111;
inline constexpr int kDefaultTipString = 112;
inline constexpr int kReadTipString = 113;
inline constexpr int kComPortTipString = 114;
inline constexpr int kSendTipString = 115;
inline constexpr int kTipStringCount = kSendTipString - kGasTipString + 1;

// The help window's descriptions, one for each topic.
inline constexpr int kSerialNumberHelpString = 116;
inline constexpr int kModelNumberHelpString = 117;
inline constexpr int kGasHelpString = 118;
inline constexpr int kO2PercentHelpString = 119;
inline constexpr int kSampleRateHelpString = 120;
inline constexpr int kFlowUnitsHelpString = 121;
inline constexpr int kAnalogSpanHelpString = 122;
inline constexpr int kAnalogZeroHelpString = 123;
inline constexpr int kDisplayUpdateRateHelpString = 124;
inline constexpr int kScrollModeHelpString = 125;
inline constexpr int kScrollRateHelpString = 126;
inline constexpr int kCalDateHelpString = 127;
inline constexpr int kCloseHelpString = 128;
inline constexpr int kDefaultHelpString = 129;
inline constexpr int kReadHelpString = 130;
inline constexpr int kSendHelpString = 131;
inline constexpr int kComPortHelpString = 132;
inline constexpr int kAboutHelpString = 133;
inline constexpr int kHelpStringCount = kAboutHelpString - kSerialNumberHelpString + 1;

// The port-selection dialog's Find button.
inline constexpr int kFindTipString = 134;

// The program's string resources by number: 101 and 103 to 134. The texts are byte strings,
// carriage returns, line feeds, tabs and double spaces included. An unknown number gives the
// empty text.
std::string_view StringResource(int id);

}  // namespace zqv::res
