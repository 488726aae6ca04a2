#include "Tooltips.h"

#include <QWidget>

#include <array>

#include "DialogBuilder.h"
#include "Latin1.h"
#include "res/StringTable.h"
#include "setup/Controls.h"

namespace zqv {
namespace {

struct Tooltip {
    int control;
    int string;
};

constexpr std::array kTooltips{
    Tooltip{control::kSampleRate, 109},      Tooltip{control::kDisplayUpdateRate, 110},
    Tooltip{control::kAnalogSpan, 108},      Tooltip{control::kAnalogZero, 111},
    Tooltip{control::kGasList, 103},         Tooltip{control::kO2Percent, 106},
    Tooltip{control::kDefault, 112},         Tooltip{control::kRead, 113},
    Tooltip{control::kComPort, 114},         Tooltip{control::kScrollModeList, 104},
    Tooltip{control::kScrollRate, 107},      Tooltip{control::kUnitsList, 105},
    Tooltip{control::kSend, 115},
};

}  // namespace

QString TooltipTextFor(int control)
{
    for (const Tooltip& tooltip : kTooltips) {
        if (tooltip.control == control) return FromLatin1(res::StringResource(tooltip.string));
    }
    return {};
}

void ApplyTooltips(const QWidget& mainWindow)
{
    for (const Tooltip& tooltip : kTooltips) {
        if (QWidget* widget = FindControl(mainWindow, tooltip.control)) {
            widget->setToolTip(TooltipTextFor(tooltip.control));
        }
    }
}

}  // namespace zqv
