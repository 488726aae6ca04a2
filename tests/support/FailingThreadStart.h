#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>

#include "setup/ThreadStart.h"

namespace zqv::testing {

// A thread start that starts `starts` threads and then fails as the system does once a
// process limit is reached.
inline StartThread FailingAfter(std::size_t starts)
{
    auto started = std::make_shared<std::size_t>(0);
    return [=](std::vector<std::jthread>& threads, std::function<void()> body) {
        if ((*started)++ >= starts) return EAGAIN;
        return StartSystemThread(threads, std::move(body));
    };
}

}  // namespace zqv::testing
