// Many ports at once, with a bound on how many run together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cli/BoundedRun.h"

namespace zqv::cli {
namespace {

TEST(BoundedRun, RunsEachOnceNeverMoreThanTheBoundAtOnceAndCountsThemDone)
{
    constexpr std::size_t kCount = 40;
    // A bound of 1 forces one task after another, and 64 is more than the 40 tasks, so a bound
    // larger than the work is covered too.
    for (const std::size_t most : {1u, 4u, 64u}) {
        SCOPED_TRACE(most);
        std::vector<std::atomic<int>> runs(kCount);
        std::atomic<std::size_t> running = 0, peak = 0;
        // Has no lock, so the test relies on the reports coming one at a time.
        std::vector<std::size_t> told;
        RunBounded(
            kCount, most,
            [&](std::size_t i) {
                const std::size_t now = ++running;
                // Raises peak to now; a failed exchange reloads seen, so the loop ends once peak
                // is at least now.
                for (std::size_t seen = peak;
                     now > seen && !peak.compare_exchange_weak(seen, now);) {}
                // Keeps tasks open long enough to overlap; otherwise peak could stay at 1.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++runs[i];
                --running;
            },
            [&](std::size_t finished) { told.push_back(finished); });
        for (const auto& run : runs) EXPECT_EQ(run, 1);
        EXPECT_LE(peak, most);
        if (most > 1) EXPECT_GT(peak, 1u);  // at once, not one after another
        ASSERT_EQ(told.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(told[i], i + 1);
    }
    RunBounded(0, 8, [](std::size_t) { FAIL() << "nothing to run"; });
}

}  // namespace
}  // namespace zqv::cli
