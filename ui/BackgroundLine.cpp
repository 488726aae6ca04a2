#include "ui/BackgroundLine.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include <QEventLoop>
#include <QSocketNotifier>

namespace zqv {

// The worker tells of its end through a descriptor that the event loop watches, rather than
// by posting to the loop: a write is all it shares with the window's thread, and the thread's
// start and join order every access to what the exchange shares (the port, the reply).
void BackgroundLine::RunWhileServingEvents(const std::function<void()>& work)
{
    const int ended = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ended < 0) {
        work();  // no descriptor to wait on: the exchange still runs, the window only waits
        return;
    }
    QEventLoop loop;
    QSocketNotifier notifier(ended, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(ended, &one, sizeof one);
    });
    // The application's quit ends every loop; the exchange must still end first.
    while (!done) loop.exec();
    worker.join();
    notifier.setEnabled(false);
    ::close(ended);
}

}  // namespace zqv
