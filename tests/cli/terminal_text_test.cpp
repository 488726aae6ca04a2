// What zqv prints of outside text: every control character escaped, every other character
// as it came, and the flowmeter's Latin-1 bytes as the characters they are, in UTF-8.
#include <gtest/gtest.h>

#include <QString>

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
// lone byte from 0xA0 up is no UTF-8 and no control: the Latin-1 character, in UTF-8.
TEST(TerminalText, EveryByteAlone)
{
    for (int value = 0x00; value <= 0xff; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string text(1, char(byte));
        const bool control =
            (byte < 0x20 && byte != '\n') || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f);
        const std::string latin1 =
            QString(QChar(char16_t(byte))).toUtf8().toStdString();  // U+00A0 to U+00FF
        EXPECT_EQ(TerminalText(text), control       ? Escaped(byte)
                                      : byte < 0x80 ? text
                                                    : latin1)
            << "byte " << value;
    }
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
        {"\xc2", "\xc3\x82"},                       // cut short: no control, Latin-1's A circumflex
        {"\xe0\x80\x9b", "\xc3\xa0\\x80\\x9b"},     // overlong: its bytes alone, C1 among them
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\\x80"},  // a surrogate is no UTF-8
        {"59-\xe9\xff", "59-\xc3\xa9\xc3\xbf"},     // a serial number's Latin-1 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace zqv::cli
