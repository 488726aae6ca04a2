#include <cstdio>
#include <cstring>

#include "CZQVsetupApp.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

int main(int argc, char** argv)
{
    // Answered before any window or display is needed, as command-line programs do.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("ZQVsetup " ZQV_VERSION);
        return 0;
    }
    zqv::CZQVsetupApp app(argc > 0 ? argv[0] : nullptr);
    return app.InitInstance();
}
