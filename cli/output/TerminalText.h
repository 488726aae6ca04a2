#pragma once

#include <string>
#include <string_view>

namespace zqv::cli {

// Text for a terminal: what came from outside (the flowmeter's replies, a file's values, a
// process's name, a device's description) could hold escape sequences that retitle the
// window, recolour or rewrite the screen. Control characters other than the line feed are
// shown as \xNN instead, byte by byte: C0, DEL, the C1 characters U+0080 to U+009F in UTF-8,
// and the bytes 0x80 to 0x9F that are not part of a UTF-8 character. Any other byte that is no
// part of a UTF-8 character is a Latin-1 one, as the flowmeter's texts are, and is shown as
// that character in UTF-8: what the terminal gets is UTF-8 throughout.
std::string TerminalText(std::string_view text);

}  // namespace zqv::cli
