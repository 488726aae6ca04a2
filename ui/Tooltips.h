#pragma once

#include <QString>

class QWidget;

namespace zqv {

// The tooltip of a main-window control: its string's text, or empty for a control without
// one (Close, About, Help and the labels).
QString TooltipTextFor(int control);

// Gives each control of the main window that has a tooltip its text. Qt shows tooltips on
// disabled widgets too, which the inputs are until the first read.
void ApplyTooltips(const QWidget& mainWindow);

}  // namespace zqv
