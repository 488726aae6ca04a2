/*
 * Copies text byte by byte, escaping ASCII control characters; bytes from 0x80 up pass unchanged,
 * so UTF-8 text stays whole.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace zqv::cli {

std::string TerminalText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7f) || c == '\n') {
            shown += c;
            continue;
        }
        // Four characters and the terminating null: ESC becomes \x1b.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        shown += escaped;
    }
    return shown;
}

}  // namespace zqv::cli
