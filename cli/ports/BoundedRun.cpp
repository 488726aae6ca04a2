/*
 * Runs numbered work on a limited set of threads that draw their indices from one shared counter,
 * so a thread done early simply takes the next index. The calling thread starts them, waits at the
 * end of the block, and does the work itself when none started.
 */
#include "cli/ports/BoundedRun.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zqv::cli {

BoundedStart RunBounded(std::size_t count, std::size_t most,
                        const std::function<void(std::size_t)>& work,
                        const std::function<void(std::size_t)>& finished, const StartThread& start)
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
    BoundedStart result;
    // A `most` of 0 counts as 1, and a count of 0 wants no thread.
    const std::size_t wanted = std::min(count, std::max<std::size_t>(most, 1));
    {
        std::vector<std::jthread> threads;
        // Once one thread cannot start, the next would not either: the limit stays reached
        // while these run.
        while (threads.size() < wanted && result.error == 0) result.error = start(threads, worker);
        result.ran = threads.size();
        result.notStarted = wanted - threads.size();
        if (threads.empty() && wanted > 0) {
            worker();
            result.ran = 1;
            result.notStarted = wanted - 1;
        }
    }  // the threads join here
    // One thread wanted and refused ends here with notStarted 0, as the calling thread stood in.
    if (result.notStarted == 0) result.error = 0;
    return result;
}

}  // namespace zqv::cli
