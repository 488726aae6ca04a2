/*
 * Gives the main window's controls the numbers by which the setup code addresses them, so that
 * RemoveCm3Units, for one, reaches the units list through kUnitsList. The numbering has gaps, and
 * FormTexts notes the same numbers beside its texts, so keep both in step.
 */
#pragma once

namespace zqv::control {

// Control numbers of the main window.
inline constexpr int kSampleRate = 1000;
inline constexpr int kDisplayUpdateRate = 1002;
inline constexpr int kAnalogSpan = 1004;
inline constexpr int kAnalogZero = 1005;
inline constexpr int kGasList = 1006;
inline constexpr int kO2Percent = 1007;
inline constexpr int kSerialNumber = 1008;
inline constexpr int kModelNumber = 1009;
inline constexpr int kCalDate = 1010;
inline constexpr int kDefault = 1011;
inline constexpr int kRead = 1012;
inline constexpr int kComPort = 1013;
inline constexpr int kScrollModeList = 1014;
inline constexpr int kClose = 1015;
inline constexpr int kScrollRate = 1016;
inline constexpr int kUnitsList = 1018;
inline constexpr int kSend = 1019;
inline constexpr int kAbout = 1024;
inline constexpr int kHelp = 1029;

}  // namespace zqv::control
