/*
 * Filters key presses for a number edit, dropping printable characters that are not digits, except
 * a minus sign that AcceptsLeadingMinus allows from the edit's current text and cursor.
 */
#include "NumberKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace zqv {

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool typesCharacters = !text.isEmpty() && std::ranges::all_of(text, [](QChar c) {
        return c.isPrint();
    }) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool onlyDigits =
        std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Must precede the digit rule, which would drop the minus; a refused minus falls through to
    // that rule.
    if (text == u"-" && AcceptsLeadingMinus(watched)) return false;
    return typesCharacters && !onlyDigits;  // true drops the key
}

bool NumberKeyFilter::AcceptsLeadingMinus(QObject* watched) const
{
    if (m_sign != kLeadingMinus) return false;
    const auto* edit = qobject_cast<const QLineEdit*>(watched);
    // The position and text tests need a QLineEdit; for another widget the minus is refused.
    if (!edit) return false;
    // Typed at the start (or over a selection that reaches it), and only one of them.
    const bool atStart =
        edit->hasSelectedText() ? edit->selectionStart() == 0 : edit->cursorPosition() == 0;
    // Judges the text as it will be once the typed minus has replaced the selection: in "-12" with
    // "-1" selected, "2" remains and the minus is accepted.
    QString after = edit->text();
    if (edit->hasSelectedText()) after.remove(edit->selectionStart(), edit->selectedText().size());
    return atStart && !after.startsWith(u'-');
}

}  // namespace zqv
