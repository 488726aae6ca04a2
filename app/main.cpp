#include <cstdio>
#include <cstring>

#include "CZQVsetupApp.h"

// CMake passes the version of project(); a compile outside it (a syntax check) has none.
#ifndef ZQV_VERSION
#define ZQV_VERSION "(unknown version)"
#endif

namespace {

// The manual page (app/ZQVsetup.1) lists the same options; a test holds the two together.
constexpr const char kHelp[] =
    "Usage: ZQVsetup [--help | --version]\n"
    "\n"
    "Reads a 58xx or 59xx flowmeter's settings into a window, where they can be edited, sent\n"
    "back and saved in the flowmeter, or its factory settings restored. The flowmeter is on\n"
    "a serial port, a USB serial adapter, or a serial device server on the network\n"
    "(tcp://HOST:PORT or rfc2217://HOST:PORT in the profile's [Ports] section).\n"
    "Any other argument is ignored.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The profile is $XDG_CONFIG_HOME/ZQV/ZQVsetup.conf (~/.config/ZQV/ZQVsetup.conf by default).\n"
    "zqv does the same from the command line, on one port or many: see zqv --help, man zqv.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before any window or display is needed, as command-line programs do: a
    // terminal without a display gets its answer instead of the platform plugin's abort.
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("ZQVsetup " ZQV_VERSION);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    zqv::CZQVsetupApp app(argc > 0 ? argv[0] : nullptr);
    return app.InitInstance();
}
