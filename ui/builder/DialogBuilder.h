#pragma once

#include <QDialog>

#include "DialogUnits.h"
#include "res/DialogTemplate.h"

namespace zqv {

// The control number of each control made from a template is kept in this property.
inline constexpr char kControlIdProperty[] = "controlId";

// Makes the template's controls as children of the dialog, in template order (which is also
// the tab order), and places them with FitDialogToTexts. Sets the caption and the frame.
// Buttons 1 and 2 end the dialog through its accept() and reject(); a list starts with its
// items and nothing selected; radio buttons from one marked with the group style up to the
// next such one form one exclusive group. Returns false, building nothing, when there is no
// template of that number.
bool BuildDialog(QDialog& dialog, int templateId);

// Places and sizes the dialog and its controls from dialog units: base units measured in the
// dialog's font, grown alike across and down until every text that a visible control shows
// now has room (each caption line on one line, a paragraph label within its box's lines).
// Run again once the dialog has set its own texts.
void FitDialogToTexts(QDialog& dialog);

// The base units the dialog was last placed in.
DialogBaseUnits DialogBaseUnitsOf(const QWidget& dialog);

// The control of that number made by BuildDialog, or nullptr.
QWidget* FindControl(const QWidget& dialog, int controlId);

template <class Widget>
Widget* FindControlAs(const QWidget& dialog, int controlId)
{
    return qobject_cast<Widget*>(FindControl(dialog, controlId));
}

// The control number of a control made by BuildDialog, res::kNoControl for any other widget.
int ControlIdOf(const QWidget* widget);

// Checks the radio button `check` and clears the others in first..last; a `check` outside the
// range clears them all.
void CheckRadioButton(const QWidget& dialog, int first, int last, int check);

// The number of the first checked radio button in first..last, in number order; 0 if none.
int GetCheckedRadioButton(const QWidget& dialog, int first, int last);

}  // namespace zqv
