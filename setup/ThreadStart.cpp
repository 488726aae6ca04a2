/*
 * Starts threads so that a refusal comes back as an error number instead of an exception, and
 * words the report for jobs that never ran.
 */
#include "setup/ThreadStart.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace zqv {

int StartSystemThread(std::vector<std::jthread>& threads, std::function<void()> body)
{
    try {
        threads.emplace_back(std::move(body));
    } catch (const std::system_error& error) {
        // A zero code becomes EAGAIN, because 0 tells the caller the thread started.
        return error.code().value() != 0 ? error.code().value() : EAGAIN;
    }
    return 0;
}

std::string CannotStartJobs(std::size_t notStarted, int error, std::size_t ran)
{
    return "cannot start " + std::to_string(notStarted) + (notStarted == 1 ? " job: " : " jobs: ") +
           std::strerror(error) + "; ran " + std::to_string(ran);
}

}  // namespace zqv
