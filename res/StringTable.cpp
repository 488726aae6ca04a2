/*
 * Maps resource numbers to the program's fixed texts: a menu item, the tips and the help
 * descriptions. The texts sit in one compile-time array in ascending order of number, and the
 * lookup relies on that order to find an entry by binary search. A check at compile time guards
 * the order, so a misplaced entry fails the build instead of making lookups miss. The lookup hands
 * out views of string literals, which live as long as the program and belong to no caller. A
 * number that is not in the table gives an empty view, not an error.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace zqv::res {
namespace {

// One numbered text. It owns no memory, as the view only points at a literal, and this lets the
// whole table be a constant built by the compiler.
struct StringEntry {
    // The key for both the order check and the search. It should be unique: of two entries with
    // the same number, only the first would be found.
    int id;
    // Long texts are written as adjacent literals that the compiler joins without adding anything,
    // so a piece has to carry its own space at the seam. Line breaks and tabs inside a text, as in
    // the flow units help, are part of it and reach the caller unchanged.
    std::string_view text;
};

// Sorted by number; there is no 102.
constexpr std::array kStrings{
    StringEntry{kAboutMenuString, "&About ZQVsetup..."},
    StringEntry{kGasTipString, "Calibrated Gas"},
    StringEntry{kScrollModeTipString, "5900 Display scroll settings"},
    StringEntry{kUnitsTipString, "Displayed flow units"},
    StringEntry{kO2PercentTipString, "Percent of Oxygen in Air for gas mixtures"},
    StringEntry{kScrollRateTipString,
                "Number of display updates per parameter in 5900 scroll mode (1 to 9)"},
    StringEntry{kAnalogSpanTipString, "Flowrate that produces a full scale analog output signal"},
    StringEntry{kSampleRateTipString, "Milliseconds per update of analog and digital output"},
    StringEntry{kDisplayUpdateRateTipString, "Milliseconds per display update"},
    StringEntry{kAnalogZeroTipString, "Analog output signal in mV at zero flow"},
    StringEntry{kDefaultTipString, "Set flowmeter to factory default values"},
    StringEntry{kReadTipString, "Read current parameter values from flowmeter"},
    StringEntry{kComPortTipString, "Select the com port"},
    StringEntry{kSendTipString, "Send the currently displayed values to the flowmeter"},
    StringEntry{kSerialNumberHelpString, "Serial Number read from the flowmeter."},
    StringEntry{kModelNumberHelpString, "Model Number read from the flowmeter."},
    StringEntry{kGasHelpString,
                "Select the gas you are going to measure.  This will tell the flowmeter what "
                "calibration curve to use."},
    StringEntry{
        kO2PercentHelpString,
        "(Model 58xx flowmeters only).  Input the percent of oxygen in an air/oxygen mixture "
        "if air/oxygen mixture is selected under 'Gas'.  This value will tell the flowmeter "
        "the calibration curve to use.  Range 21 to 99."},
    StringEntry{
        kSampleRateHelpString,
        "Enter the number of milliseconds over which the analog output should be averaged.  "
        "For example if 200 is entered, then the analog output will be updated every 200 "
        "milliseconds and represents an average of 200 samples.  Range from 1 to 1000."},
    StringEntry{kFlowUnitsHelpString,
                "Select the desired flow rate units to be displayed.\r\n\r\nStandard L/min -\tFlow "
                "is output in liters per minute at standard conditions of 21.1 C and 101.3 kPa (1 "
                "atmosphere).\r\n\r\nVolumetric L/min -\tFlow output is converted to liters per "
                "minute at actual temperature and pressure.\r\n\r\nStandard cm3/min -\tFlow is "
                "output in cubic centimeters per minute at standard conditions of 21.1 C and 101.3 "
                "kPa (1 atmosphere). Model 59xx only.\r\n\r\nVolumetric cm3/min -\tFlow output is "
                "converted to cubic centimeters per minute at actual temperature and pressure.  "
                "Model 59xx only."},
    StringEntry{kAnalogSpanHelpString,
                "Enter the flow rate in L/min that represents full-scale analog output.  Example: "
                "you want 0 to 50 L/min to represent 0 to 5 Volts with the model 5826.  The "
                "full-scale voltage output of the 5826 is 10V.  Then the Analog Span should be (50 "
                "L/min / 5 Volts) * 10V = 100 L/min.  100 should then be entered into the box.  "
                "Range is from 1 to the full scale rating for the flowmeter in L/min."},
    StringEntry{
        kAnalogZeroHelpString,
        "Enter the voltage in millivolts that should represent zero flow.  Note that the "
        "analog output cannot go negative. This is useful when you are measuring the analog "
        "output with a device that cannot read to zero.  Range -100 to 100."},
    StringEntry{
        kDisplayUpdateRateHelpString,
        "Number of milliseconds per update of the display.  This does not affect the analog "
        "output.  Range 50 to 5000."},
    StringEntry{
        kScrollModeHelpString,
        "(Model 59xx flowmeters only).  Select the parameters (flow, temperature, pressure) "
        "you want to scroll on the display."},
    StringEntry{
        kScrollRateHelpString,
        "Enter the number of times you want the parameter value updated before scrolling to "
        "the next parameter.  This value is multiplied by the 'Display Update Rate' to "
        "determine the time each parameter is displyed before scrolling to the next "
        "parameter.  For example, if 'Display Update Rate' is set to 500 milliseconds, "
        "'Display Scroll Mode' is set to Flow-Temperature-Pressure, and 'Scroll Rate' is 4, "
        "then each parameter (flow, temperature, and pressure) will be displyed for 2 "
        "seconds (0.5 seconds * 4) before switching to the next parameter.  Note that if "
        "only one parameter is selected in 'Display Scroll Mode', then the 'Scroll Rate' "
        "value has no meaning.  Range 1 to 9."},
    StringEntry{kCalDateHelpString, "Date of last calibration read from the flowmeter."},
    StringEntry{
        kCloseHelpString,
        "Press to end ZQVsetup program.  Program will prompt you if edits have been made to "
        "the setup that have not been sent to the flowmeter."},
    StringEntry{kDefaultHelpString, "Resets the flowmeter's settings to the factory defaults."},
    StringEntry{kReadHelpString,
                "Press to read the current settings from the flowmeter.  Values cannot be entered "
                "into the program until the flowmeter has been read."},
    StringEntry{kSendHelpString, "Sends and saves the edited settings to the flowmeter."},
    StringEntry{kComPortHelpString,
                "Select the RS232 serial communications port to be used on the computer."},
    StringEntry{kAboutHelpString, "Displays the revision level of ZQVsetup."},
    StringEntry{kFindTipString,
                "Ask every free port whether a flowmeter is there. Ports that another program "
                "holds are left alone."},
};

// The numbers come from the header, so renumbering there can break the order here. A binary search
// drops half of the remaining entries at each step and would miss one that is out of place: with
// 1, 5, 3 a search for 3 meets 5 first, turns to the left and never sees the 3. Equal neighbours
// pass this check.
static_assert(std::ranges::is_sorted(kStrings, {}, &StringEntry::id));

}  // namespace

// Callers tell a missing number by the empty view. Its data pointer is null, whereas a text that
// was found is followed by its literal's terminating zero, so code that passes the pointer on to a
// C interface has to handle the missing case first.
std::string_view StringResource(int id)
{
    // Finds the first entry whose number is not less than the one asked for, in at most six
    // comparisons for the 33 entries. The empty braces choose the default ascending order, which
    // must stay the same as in the check above.
    const auto it = std::ranges::lower_bound(kStrings, id, {}, &StringEntry::id);
    // The search also stops somewhere for a number that is absent: at the next larger entry for a
    // gap, or at the end for a number beyond the last. Hence both tests, and in this order, since
    // the end must not be dereferenced.
    return it != kStrings.end() && it->id == id ? it->text : std::string_view{};
}

}  // namespace zqv::res
