#include "cli/output/Console.h"

#include <io.h>
#include <windows.h>

#include <atomic>

namespace zqv::cli {
namespace {

CancelSignal* g_interrupt = nullptr;
std::atomic<bool> g_interrupted = false;

// The system calls this on a thread of its own. Handled the first time; after that the
// system's own handler ends the process, as a second Ctrl+C does elsewhere. A console being
// closed or a session ending is not handled: the system ends the process when the handler
// returns, whatever it answers.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupted.exchange(true)) return FALSE;
    g_interrupt->Raise();
    return TRUE;
}

}  // namespace

bool IsTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

void CancelOnInterrupt(CancelSignal& interrupt)
{
    g_interrupt = &interrupt;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace zqv::cli
