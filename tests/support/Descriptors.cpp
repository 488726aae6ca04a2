#include "tests/support/Descriptors.h"

#include <filesystem>
#include <iterator>

namespace zqv::testing {

std::size_t CountOpenDescriptors()
{
    // The directory's own descriptor is counted too, alike on every call.
    namespace fs = std::filesystem;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

}  // namespace zqv::testing
