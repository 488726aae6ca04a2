#pragma once

#include <functional>
#include <utility>

#include <QObject>

class QWidget;

namespace zqv {

// While an operation runs, the window's event loop keeps going, so the user's input has to
// be stopped on its way: every key, click, wheel turn or drop aimed at the window is dropped
// (not queued for later), Escape included, which asks the operation to stop instead. Input
// for other windows, such as the message boxes the operation opens, passes. Installed on the
// application, it sees the input before any widget of the window does.
class BusyInputFilter : public QObject {
public:
    BusyInputFilter(QWidget& window, std::function<void()> onEscape)
        : m_window(window), m_onEscape(std::move(onEscape))
    {
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    QWidget& m_window;
    std::function<void()> m_onEscape;
};

}  // namespace zqv
