// What zqv prints of outside text: every control character escaped, every other character
// as it came.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/output/TerminalText.h"

namespace zqv::cli {
namespace {

std::string Escaped(unsigned char byte)
{
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

// Each byte alone: C0 but the line feed, DEL and the C1 bytes 0x80 to 0x9F are escaped; a
// lone byte from 0xA0 up is no UTF-8 and no control, and stays.
TEST(TerminalText, EveryByteAlone)
{
    for (int value = 0x00; value <= 0xff; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string text(1, char(byte));
        const bool control =
            (byte < 0x20 && byte != '\n') || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f);
        EXPECT_EQ(TerminalText(text), control ? Escaped(byte) : text) << "byte " << value;
    }
}

// For a file that must be UTF-8: a lone byte from 0x80 up is escaped too, as are the controls;
// the rest is as TerminalText shows it.
TEST(Utf8Text, EveryByteAloneAndACharacterOfEachLength)
{
    for (int value = 0x00; value <= 0xff; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string text(1, char(byte));
        const bool escaped = (byte < 0x20 && byte != '\n') || byte >= 0x7f;
        EXPECT_EQ(Utf8Text(text), escaped ? Escaped(byte) : text) << "byte " << value;
    }
    for (const std::string text : {"caf\xc3\xa9", "5 \xe2\x84\x83", "\xf0\x9f\x8c\x8a"})
        EXPECT_EQ(Utf8Text(text), TerminalText(text)) << text;
    EXPECT_EQ(Utf8Text("\xc2\x9b\xe9"), "\\xc2\\x9b\\xe9");
}

// Every two-byte UTF-8 character: U+0080 to U+009F are the C1 controls (U+009B opens an
// escape sequence as ESC [ does), the others are text.
TEST(TerminalText, EveryTwoByteCharacter)
{
    for (int codePoint = 0x80; codePoint <= 0x7ff; ++codePoint) {
        const auto lead = static_cast<unsigned char>(0xc0 | (codePoint >> 6));
        const auto trail = static_cast<unsigned char>(0x80 | (codePoint & 0x3f));
        const std::string text{char(lead), char(trail)};
        EXPECT_EQ(TerminalText(text), codePoint <= 0x9f ? Escaped(lead) + Escaped(trail) : text)
            << "U+" << std::hex << codePoint;
    }
}

TEST(TerminalText, MixedAndLongerText)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"S\x9b"
         "2J\xc2\x9b"
         "2J",
         "S\\x9b2J\\xc2\\x9b2J"},                                          // C1 raw and in UTF-8
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},                        // OSC, BEL
        {"caf\xc3\xa9 5 \xe2\x84\x83\n", "caf\xc3\xa9 5 \xe2\x84\x83\n"},  // text stays
        {"\xf0\x9f\x8c\x8a", "\xf0\x9f\x8c\x8a"},                          // four bytes
        {"\xc2", "\xc2"},                                                  // cut short: no control
        {"\xe0\x80\x9b", "\xe0\\x80\\x9b"},  // overlong: its bytes alone, C1 among them
        {"\xed\xa0\x80", "\xed\xa0\\x80"},   // a surrogate is no UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace zqv::cli
