#include "cli/output/TerminalText.h"

#include <cstdio>

namespace zqv::cli {
namespace {

bool IsContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xbf;
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when there is none:
// no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}

void Escape(std::string& shown, unsigned char byte)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    shown += escaped;
}

}  // namespace

std::string TerminalText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if ((byte >= 0x20 && byte != 0x7f) || byte == '\n')
                shown += char(byte);
            else
                Escape(shown, byte);
            ++at;
            continue;
        }
        if (const std::size_t length = SequenceLength(text, at)) {
            // U+0080 to U+009F are the C1 controls (U+009B opens an escape sequence as ESC [
            // does); every other character is shown as it is.
            const bool control = byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
            for (std::size_t i = 0; i < length; ++i) {
                if (control)
                    Escape(shown, static_cast<unsigned char>(text[at + i]));
                else
                    shown += text[at + i];
            }
            at += length;
            continue;
        }
        // Not UTF-8: a byte of the flowmeter's Latin-1 texts. 0x80 to 0x9F are the C1
        // controls there; the others are shown as the character they are, in UTF-8, so that
        // the terminal gets UTF-8 throughout, as a settings file does.
        if (byte <= 0x9f) {
            Escape(shown, byte);
        } else {
            shown += char(0xc0 | (byte >> 6));
            shown += char(0x80 | (byte & 0x3f));
        }
        ++at;
    }
    return shown;
}

}  // namespace zqv::cli
