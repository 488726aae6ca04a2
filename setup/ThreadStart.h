#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zqv {

// Starting a thread can fail: a user's process limit (RLIMIT_NPROC) counts threads, and
// std::thread then throws, which ends a program that does not catch it, with some ports'
// work done and the rest never reported. Threads are started through this instead, and a
// thread that cannot start is a value the caller reports.

// Starts `body` on a thread of its own, added to `threads`; 0, or the system's error number
// when the thread cannot start (the body then never runs).
using StartThread =
    std::function<int(std::vector<std::jthread>& threads, std::function<void()> body)>;

// The system's own start.
int StartSystemThread(std::vector<std::jthread>& threads, std::function<void()> body);

// What a run tells when some of its jobs could not start: "cannot start 3 jobs: Resource
// temporarily unavailable; ran 5".
std::string CannotStartJobs(std::size_t notStarted, int error, std::size_t ran);

}  // namespace zqv
