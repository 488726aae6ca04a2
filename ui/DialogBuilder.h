#pragma once

#include <QDialog>

#include "res/DialogTemplate.h"

namespace zqv {

// The control number of each control made from a template is kept in this property.
inline constexpr char kControlIdProperty[] = "controlId";

// Makes the template's controls as children of the dialog, placed and sized from dialog units
// measured in the dialog's font, in template order (which is also the tab order). Sets the
// caption, the frame and the fixed client size. Buttons 1 and 2 end the dialog through its
// accept() and reject(); a list starts with its items and nothing selected; radio buttons from
// one marked with the group style up to the next such one form one exclusive group. Returns
// false, building nothing, when there is no template of that number.
bool BuildDialog(QDialog& dialog, int templateId);
void BuildDialog(QDialog& dialog, const res::DialogTemplate& dialogTemplate);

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
