#pragma once

#include <QSize>

class QWidget;

namespace zqv {

// A label keeps in this property how many lines each line of its text may wrap into; labels
// without it keep each line of their text on one line.
inline constexpr char kWrapLinesProperty[] = "wrapLines";

// The space that a control's texts (its caption, or every item of its list) need, and the
// room the control gives them, both in pixels, measured with the control's own font and
// style at its present size. A control that shows no text needs nothing.
struct TextSpace {
    QSize needed;
    QSize room;

    bool Fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
};

TextSpace MeasureTextSpace(const QWidget& control);

}  // namespace zqv
