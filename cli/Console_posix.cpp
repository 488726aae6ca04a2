#include "cli/Console.h"

#include <signal.h>
#include <unistd.h>

namespace zqv::cli {
namespace {

CancelSignal* g_interrupt = nullptr;

// Only writes to the signal's descriptor, which is safe in a signal handler.
void OnInterrupt(int)
{
    g_interrupt->Raise();
}

}  // namespace

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void CancelOnInterrupt(CancelSignal& interrupt)
{
    g_interrupt = &interrupt;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // The handler goes after its first call: the next Ctrl+C ends zqv as usual.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace zqv::cli
