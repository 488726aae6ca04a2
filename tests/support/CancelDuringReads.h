#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "serial/CancelSignal.h"
#include "serial/CommPort.h"
#include "tests/support/Stopwatch.h"

namespace zqv::testing {

struct ReadsEnded {
    int status = 0;                 // the last read's
    double secondsAfterCancel = 0;  // from the raise to the end of the last read
};

// Reads from the open `port` a byte at a time, as a reply line is read, and raises `cancel`
// (which the port watches) `after` the first read. The reads end when one fails or, should
// the cancel never be heard, 5 s after the raise.
inline ReadsEnded ReadByteByByteUntilCancelled(CommPort& port, CancelSignal& cancel,
                                               std::chrono::milliseconds after)
{
    std::thread raise([&] {
        std::this_thread::sleep_for(after);
        cancel.Raise();
    });
    Stopwatch sinceStart;
    ReadsEnded ended;
    const double raisedAt = std::chrono::duration<double>(after).count();
    while (ended.status == 0 && sinceStart.seconds() < raisedAt + 5.0) {
        char byte = 0;
        std::uint32_t count = 1;
        ended.status = port.ReadCommPort(&byte, &count);
    }
    ended.secondsAfterCancel = sinceStart.seconds() - raisedAt;
    raise.join();
    return ended;
}

}  // namespace zqv::testing
