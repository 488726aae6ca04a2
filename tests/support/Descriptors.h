#pragma once

#include <cstddef>

namespace zqv::testing {

// How many file descriptors this process has open, for checking that nothing leaks.
std::size_t CountOpenDescriptors();

}  // namespace zqv::testing
