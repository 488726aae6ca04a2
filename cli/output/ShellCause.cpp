#include "cli/output/ShellCause.h"

#include <array>
#include <string_view>
#include <utility>

#include "serial/PortAssignment.h"

namespace zqv::cli {
namespace {

// The window's advice, and what is left of it in a shell.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kWindowAdvice{{
    {" Plug in the adapter, or choose another port with Com Port.", " Plug in the adapter."},
    {" Choose the port with Com Port.", ""},
}};

void Replace(std::string& text, std::string_view what, std::string_view with)
{
    if (const auto at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), with);
}

}  // namespace

std::string ShellCause(const std::string& windowCause, int portNumber, const std::string& label)
{
    std::string cause = windowCause;
    for (const auto& [advice, left] : kWindowAdvice) Replace(cause, advice, left);
    const std::string port = PortName(portNumber);
    if (label == port) return cause;
    // A device the user named is the port itself: "COM1 is /dev/x, which does not exist."
    // becomes "/dev/x does not exist.".
    Replace(cause, port + " is " + label + ", which ", label + " ");
    Replace(cause, "as " + port, "as " + label);
    return cause;
}

}  // namespace zqv::cli
