/*
 * Swallows the keyboard, mouse, touch, tablet and drop events bound for one window, and turns an
 * Escape press into a callback.
 */
#include "BusyInputFilter.h"

#include <QKeyEvent>
#include <QWidget>

namespace zqv {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

}  // namespace

bool BusyInputFilter::eventFilter(QObject* target, QEvent* event)
{
    // Only widget targets are judged, which also makes the cast below valid.
    if (!IsUserInput(event->type()) || !target->isWidgetType()) return false;
    if (static_cast<QWidget*>(target)->window() != &m_window) return false;
    // The press alone calls back, its release being swallowed silently; a held key's repeats are
    // presses too, so the callback must bear repeated calls.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_onEscape();
    return true;
}

}  // namespace zqv
