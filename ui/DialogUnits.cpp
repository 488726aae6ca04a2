/*
 * Turns dialog units into pixels: a font is measured into base units, and the conversions scale by
 * them, 4 units across or 8 down to one base unit.
 */
#include "DialogUnits.h"

#include <QFontMetrics>

namespace zqv {
namespace {

// value * numerator / denominator, rounded to the nearest whole pixel.
int ScaleRounded(int value, int numerator, int denominator)
{
    // Halves round away from zero: at base 6, 7 units across give 10.5, so 11, and -7 give -11.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

}  // namespace

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int DialogUnitsToPixelsX(int dialogUnits, DialogBaseUnits base)
{
    return ScaleRounded(dialogUnits, base.x, 4);
}

int DialogUnitsToPixelsY(int dialogUnits, DialogBaseUnits base)
{
    return ScaleRounded(dialogUnits, base.y, 8);
}

QRect DialogRectToPixels(const QRect& dialogUnits, DialogBaseUnits base)
{
    // The edges are converted, not the size, so rectangles that touch in units also touch in
    // pixels. At base 6, x 1 and width 1 become left 2 and width 1.
    const int left = DialogUnitsToPixelsX(dialogUnits.x(), base);
    const int top = DialogUnitsToPixelsY(dialogUnits.y(), base);
    const int right = DialogUnitsToPixelsX(dialogUnits.x() + dialogUnits.width(), base);
    const int bottom = DialogUnitsToPixelsY(dialogUnits.y() + dialogUnits.height(), base);
    return {left, top, right - left, bottom - top};
}

}  // namespace zqv
