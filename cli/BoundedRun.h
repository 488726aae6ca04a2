#pragma once

#include <cstddef>
#include <functional>

namespace zqv::cli {

// Runs work(0) to work(count - 1), each once, on at most `most` threads at a time, and returns
// when all have ended. A plant's hundreds of ports then cost a bounded number of threads and
// open lines, and each port still has a thread to itself while its exchanges run. `finished`,
// when given, is told how many have ended after each one ends, one call at a time.
void RunBounded(std::size_t count, std::size_t most, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t finished)>& finished = {});

}  // namespace zqv::cli
