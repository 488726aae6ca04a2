#pragma once

#include <QFont>
#include <QRect>

namespace zqv {

// Dialog base units of a font, measured the way the templates' coordinates expect: the
// average width of "A".."Z" "a".."z" and the font's height. One horizontal dialog unit is a
// quarter of x, one vertical unit an eighth of y. They may be grown by a fraction of a pixel,
// so that a window made for a narrower font keeps its proportions while its texts fit.
struct DialogBaseUnits {
    double x;
    double y;
};

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font);

// The same units grown by `factor` in both directions.
DialogBaseUnits ScaleBaseUnits(DialogBaseUnits base, double factor);

int DialogUnitsToPixelsX(int dialogUnits, DialogBaseUnits base);
int DialogUnitsToPixelsY(int dialogUnits, DialogBaseUnits base);

// Converts each edge, so that neighbouring rectangles stay neighbours.
QRect DialogRectToPixels(const QRect& dialogUnits, DialogBaseUnits base);

}  // namespace zqv
