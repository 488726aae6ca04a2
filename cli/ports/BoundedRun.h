#pragma once

#include <cstddef>
#include <functional>

#include "setup/ThreadStart.h"

namespace zqv::cli {

// How many threads a bounded run had, of the ones it wanted.
struct BoundedStart {
    std::size_t ran = 0;         // threads that took work
    std::size_t notStarted = 0;  // threads the system would not start
    int error = 0;               // why, when notStarted is not 0
};

// Runs work(0) to work(count - 1), each once, on at most `most` threads at a time, and returns
// when all have ended. A plant's hundreds of ports then cost a bounded number of threads and
// open lines, and each port still has a thread to itself while its exchanges run. `finished`,
// when given, is told how many have ended after each one ends, one call at a time.
// Where the system will not start as many threads as that, the ones that started do all the
// work, and where it starts none the calling thread does it, one after another: every work
// still runs once, and the result says how many threads there were.
BoundedStart RunBounded(std::size_t count, std::size_t most,
                        const std::function<void(std::size_t)>& work,
                        const std::function<void(std::size_t finished)>& finished = {},
                        const StartThread& start = StartSystemThread);

}  // namespace zqv::cli
