#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep: a violation stops the fuzzer with the input saved.
inline void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}
