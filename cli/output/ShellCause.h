#pragma once

#include <string>

namespace zqv::cli {

// The window's cause under the not-found message, told to a shell user: the port named as
// the user gave it (a device path as such, a number as COMn), and no advice to use the
// window's Com Port button.
std::string ShellCause(const std::string& windowCause, int portNumber, const std::string& label);

}  // namespace zqv::cli
