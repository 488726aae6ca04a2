/*
 * Links main-window controls to their tooltip texts through one constant table. ApplyTooltips
 * walks the table and sets each text on the widget that FindControl returns, so the controls must
 * have been built before it runs. TooltipTextFor searches the same table for a single control.
 */
#include "Tooltips.h"

#include <QWidget>

#include <array>

#include "ui/builder/DialogBuilder.h"
#include "ui/builder/Latin1.h"
#include "res/StringTable.h"
#include "setup/Controls.h"

namespace zqv {
namespace {

struct Tooltip {
    int control;
    int string;
};

constexpr std::array kTooltips{
    Tooltip{control::kSampleRate, res::kSampleRateTipString},
    Tooltip{control::kDisplayUpdateRate, res::kDisplayUpdateRateTipString},
    Tooltip{control::kAnalogSpan, res::kAnalogSpanTipString},
    Tooltip{control::kAnalogZero, res::kAnalogZeroTipString},
    Tooltip{control::kGasList, res::kGasTipString},
    Tooltip{control::kO2Percent, res::kO2PercentTipString},
    Tooltip{control::kDefault, res::kDefaultTipString},
    Tooltip{control::kRead, res::kReadTipString},
    Tooltip{control::kComPort, res::kComPortTipString},
    Tooltip{control::kScrollModeList, res::kScrollModeTipString},
    Tooltip{control::kScrollRate, res::kScrollRateTipString},
    Tooltip{control::kUnitsList, res::kUnitsTipString},
    Tooltip{control::kSend, res::kSendTipString},
};
// Compares the counts only: a tip string added without a row here, or a row without a string,
// stops the build.
static_assert(kTooltips.size() == res::kTipStringCount, "every tooltip string has its control");

}  // namespace

QString TooltipTextFor(int control)
{
    for (const Tooltip& tooltip : kTooltips) {
        // The first matching row wins, so a second row for the same control would have no effect.
        if (tooltip.control == control) return FromLatin1(res::StringResource(tooltip.string));
    }
    return {};
}

void ApplyTooltips(const QWidget& mainWindow)
{
    for (const Tooltip& tooltip : kTooltips) {
        // A control that the window does not have is skipped.
        if (QWidget* widget = FindControl(mainWindow, tooltip.control)) {
            widget->setToolTip(TooltipTextFor(tooltip.control));
        }
    }
}

}  // namespace zqv
