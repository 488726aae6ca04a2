// Many ports at once, with a bound on how many run together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "cli/ports/BoundedRun.h"
#include "tests/support/FailingThreadStart.h"

namespace zqv::cli {
namespace {

// Work that counts its runs and the most that ran at once.
struct CountedWork {
    explicit CountedWork(std::size_t count) : runs(count) {}
    void operator()(std::size_t i)
    {
        const std::size_t now = ++running;
        for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++runs[i];
        --running;
    }
    std::vector<std::atomic<int>> runs;
    std::atomic<std::size_t> running = 0, peak = 0;
};

TEST(BoundedRun, RunsEachOnceNeverMoreThanTheBoundAtOnceAndCountsThemDone)
{
    constexpr std::size_t kCount = 40;
    for (const std::size_t most : {1u, 4u, 64u}) {
        SCOPED_TRACE(most);
        CountedWork work(kCount);
        std::vector<std::size_t> told;
        RunBounded(kCount, most, std::ref(work),
                   [&](std::size_t finished) { told.push_back(finished); });
        for (const auto& run : work.runs) EXPECT_EQ(run, 1);
        EXPECT_LE(work.peak, most);
        if (most > 1) {
            EXPECT_GT(work.peak, 1u);  // at once, not one after another
        }
        ASSERT_EQ(told.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(told[i], i + 1);
    }
    RunBounded(0, 8, [](std::size_t) { FAIL() << "nothing to run"; });
}

// Threads the system will not start leave the work to those that did, or to the caller when
// none did: each work still runs once, and the shortfall is told, never thrown.
TEST(BoundedRun, ThreadsThatCannotStartLeaveTheWorkToTheOthers)
{
    constexpr std::size_t kCount = 12;
    struct Case {
        std::size_t most, starts, ran, notStarted;
    };
    for (const Case c : {Case{8, 8, 8, 0}, Case{8, 3, 3, 5}, Case{8, 0, 1, 7}, Case{1, 0, 1, 0},
                         Case{300, 5, 5, 7}}) {
        SCOPED_TRACE(::testing::Message() << "most " << c.most << ", starts " << c.starts);
        CountedWork work(kCount);
        const BoundedStart started =
            RunBounded(kCount, c.most, std::ref(work), {}, zqv::testing::FailingAfter(c.starts));
        for (const auto& run : work.runs) EXPECT_EQ(run, 1);
        EXPECT_LE(work.peak, c.ran);
        EXPECT_EQ(started.ran, c.ran);
        EXPECT_EQ(started.notStarted, c.notStarted);
        EXPECT_EQ(started.error, c.notStarted ? EAGAIN : 0);
    }
    EXPECT_EQ(CannotStartJobs(7, EAGAIN, 1),
              "cannot start 7 jobs: Resource temporarily unavailable; ran 1");
}

}  // namespace
}  // namespace zqv::cli
