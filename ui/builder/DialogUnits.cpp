/*
 * Measures a font's dialog base units and converts template coordinates to pixels with them.
 * Scaled units keep their fractions; rounding to whole pixels happens only in the final
 * conversion.
 */
#include "DialogUnits.h"

#include <QFontMetrics>

#include <cmath>

namespace zqv {

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Integer arithmetic that rounds the average of 52 letters to the nearest pixel: a width of
    // 338 gives 13, then 14 / 2 = 7.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {static_cast<double>((letters / 26 + 1) / 2), static_cast<double>(metrics.height())};
}

DialogBaseUnits ScaleBaseUnits(DialogBaseUnits base, double factor)
{
    return {base.x * factor, base.y * factor};
}

// Halves round away from zero.
int DialogUnitsToPixelsX(int dialogUnits, DialogBaseUnits base)
{
    return static_cast<int>(std::lround(dialogUnits * base.x / 4));
}

int DialogUnitsToPixelsY(int dialogUnits, DialogBaseUnits base)
{
    return static_cast<int>(std::lround(dialogUnits * base.y / 8));
}

QRect DialogRectToPixels(const QRect& dialogUnits, DialogBaseUnits base)
{
    // With base.x 6, x 1 and width 1 give edges 2 and 3, so 1 pixel; converting the width alone
    // would give 2 and overlap a neighbour starting at unit 2.
    const int left = DialogUnitsToPixelsX(dialogUnits.x(), base);
    const int top = DialogUnitsToPixelsY(dialogUnits.y(), base);
    const int right = DialogUnitsToPixelsX(dialogUnits.x() + dialogUnits.width(), base);
    const int bottom = DialogUnitsToPixelsY(dialogUnits.y() + dialogUnits.height(), base);
    return {left, top, right - left, bottom - top};
}

}  // namespace zqv
