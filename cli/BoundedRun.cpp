/*
 * Shares the indexes among worker threads through one atomic counter: a worker takes the next
 * index as soon as its last one ends, so a slow port holds up no other.
 */
#include "cli/BoundedRun.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zqv::cli {

void RunBounded(std::size_t count, std::size_t most, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& finished)
{
    std::atomic<std::size_t> next = 0;
    std::mutex finishedMutex;
    std::size_t ended = 0;
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
            if (!finished) continue;
            std::lock_guard lock(finishedMutex);
            finished(++ended);
        }
    };
    std::vector<std::jthread> threads;
    // Count 3 with most 64 starts 3 threads; a `most` of 0 still gets one.
    for (std::size_t t = 0; t < std::min(count, std::max<std::size_t>(most, 1)); ++t)
        threads.emplace_back(worker);
}  // the threads join here

}  // namespace zqv::cli
