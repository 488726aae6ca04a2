#pragma once

#include <string>
#include <string_view>

namespace zqv::cli {

// Text for a terminal: what came from outside (the flowmeter's replies, a file's values, a
// process's name, a device's description) could hold escape sequences that retitle the
// window, recolour or rewrite the screen. Control characters other than the line feed are
// shown as \xNN instead.
std::string TerminalText(std::string_view text);

}  // namespace zqv::cli
