#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "serial/CancelSignal.h"
#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"
#include "tests/support/Stopwatch.h"

namespace zqv::testing {

// Reads from the open `port` a byte at a time, as a reply line is read, raises `cancel`
// (which the port watches) 200 ms after the first read, and expects the reads to end at once
// with the cancel, however many bytes keep coming. Gives up 5 s after the raise.
inline void ExpectByteReadsEndedByTheCancel(CommPort& port, CancelSignal& cancel)
{
    using namespace std::chrono_literals;
    std::thread raise([&] {
        std::this_thread::sleep_for(200ms);
        cancel.Raise();
    });
    const Stopwatch watch;
    int status = 0;
    while (status == 0 && watch.seconds() < 5.2) {
        char byte = 0;
        std::uint32_t count = 1;
        status = port.ReadCommPort(&byte, &count);
    }
    const double secondsAfterCancel = watch.seconds() - 0.2;
    raise.join();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(port.errorText(), port_text::kReadCancelled);
    EXPECT_LT(secondsAfterCancel, 1.0);
    EXPECT_FALSE(port.lineLost());
}

}  // namespace zqv::testing
