/*
 * Decides on each key press whether the watched widget gets to see it, dropping printable
 * characters other than 0 to 9.
 */
#include "NumberKeyFilter.h"

#include <QKeyEvent>

#include <algorithm>

namespace zqv {

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Backspace or Enter may carry a control character as text, which is not printable, so such
    // keys pass.
    const bool typesCharacters =
        !text.isEmpty() && std::ranges::all_of(text, [](QChar c) { return c.isPrint(); }) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool onlyDigits = std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
    return typesCharacters && !onlyDigits;  // true drops the key
}

}  // namespace zqv
