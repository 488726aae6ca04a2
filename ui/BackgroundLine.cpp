#include "ui/BackgroundLine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <system_error>

namespace zqv {

BackgroundLine::~BackgroundLine()
{
    if (!m_worker.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void BackgroundLine::Serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_work != nullptr; });
        if (m_stopping) return;
        const std::function<void()>& work = *m_work;
        lock.unlock();
        work();
        lock.lock();
        m_work = nullptr;
        // Posting an event is how another thread may reach the window's event loop, on any
        // platform. Posted under the mutex, it is in the queue before the waiter can see the
        // work ended and destroy the loop, which takes the event off the queue with it.
        if (m_waiting) QCoreApplication::postEvent(m_waiting, new QEvent(QEvent::Quit));
        m_changed.notify_all();
    }
}

void BackgroundLine::RunWhileServingEvents(const std::function<void()>& work)
{
    QEventLoop loop;
    {
        std::lock_guard lock(m_mutex);
        try {
            if (!m_worker.joinable()) m_worker = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            // No thread to be had (a process limit reached): the work runs below, on this
            // thread, the window unserved meanwhile, rather than the program ending.
        }
        if (m_worker.joinable()) {
            m_work = &work;
            m_waiting = &loop;
        }
    }
    if (!m_worker.joinable()) {
        work();
        return;
    }
    m_changed.notify_all();
    // Returns when the worker says the work has ended, or at once while the application is
    // quitting: every loop then ends as soon as it starts. The exchange must still end before
    // its reply is used, so the rest of the wait sleeps, serving no events; it is bounded by
    // the exchange's own deadline.
    loop.exec();
    std::unique_lock lock(m_mutex);
    m_waiting = nullptr;
    m_changed.wait(lock, [this] { return m_work == nullptr; });
}

}  // namespace zqv
