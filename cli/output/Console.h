#pragma once

#include <cstdio>

#include "serial/CancelSignal.h"

namespace zqv::cli {

// Whether a person is at the other end of a standard stream: a terminal or a console window,
// not a pipe or a file.
bool IsTerminal(std::FILE* stream);

// Ctrl+C (and a polite stop: SIGTERM, Ctrl+Break on Windows) raises `interrupt` once, which
// cancels every port's operation as Escape does in the window. A second Ctrl+C ends zqv at
// once. The signal must live until zqv ends.
void CancelOnInterrupt(CancelSignal& interrupt);

}  // namespace zqv::cli
