/*
 * Feeds byte streams to a TelnetReader in pieces of each size from one byte to the whole, and
 * compares the data, replies and COM-PORT-OPTION values that come out. What is at stake is the
 * state the reader carries from one Take to the next. ReadInPieces sums up one run as a Read,
 * which the parameterised test compares with the one in its StreamCase. A last test covers the
 * sending side, where FF bytes are doubled.
 */
#include <gtest/gtest.h>

#include "serial/network/TelnetStream.h"

namespace zqv {
namespace {

using namespace std::string_literals;

// What the reader made of a stream: the data, the replies it owes, and the newest value of
// the COM-PORT-OPTION codes the stream uses.
struct Read {
    std::string data;
    std::string replies;
    // A code without a value stays out of the map, so an unexpected value fails the comparison
    // too.
    std::map<int, std::string> values;
    bool operator==(const Read&) const = default;
};

// The piece must be at least 1, or the loop would not advance. Replies are taken after each piece
// and joined, so their order counts but not the piece that caused them.
Read ReadInPieces(const std::string& stream, std::size_t piece)
{
    TelnetReader reader;
    reader.OfferComPort();
    Read read;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        reader.Take(std::string_view(stream).substr(at, piece));
        read.replies += reader.TakeReplies();
    }
    read.data = reader.data();
    // The streams spell these in hex: 101 is 0x65, 106 is 0x6a, 107 is 0x6b.
    for (int code : {101, 106, 107, 112})
        if (const std::string* value = reader.comPortValue(static_cast<unsigned char>(code)))
            read.values[code] = *value;
    return read;
}

struct StreamCase {
    const char* name;
    std::string stream;
    Read expected;
};

class TelnetReaderCase : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TelnetReaderCase, GivesTheSameWhereverTheStreamIsSplit)
{
    const StreamCase& c = GetParam();
    for (std::size_t piece = 1; piece <= c.stream.size(); ++piece)
        EXPECT_EQ(ReadInPieces(c.stream, piece), c.expected) << "pieces of " << piece;
}

// Literals are broken after a hex escape where the next letter, such as B, would be read as
// another hex digit. The s suffix keeps the zero bytes. In the last case 15 of the 100 x bytes are
// kept, and the end mark still brings the reader back to data, so y arrives.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetReaderCase,
    ::testing::Values(
        StreamCase{"DoubledFfIsOneDataByte",
                   "A\xff\xff\xff\xff"
                   "B\r\n"s,
                   {"A\xff\xff"
                    "B\r\n"s}},
        StreamCase{"NotificationsLeaveTheData",
                   "OK\xff\xfa\x2c\x6b\x30\xff\xf0\r\n\xff\xfa\x2c\x6a\x60\xff\xf0"s,
                   {"OK\r\n", "", {{106, "\x60"}, {107, "\x30"}}}},
        StreamCase{"AnswerValueWithAnEscapedFf",
                   "\xff\xfa\x2c\x65\x00\x00\xff\xff\x00\xff\xf0"
                   "x"s,
                   {"x", "", {{101, "\x00\x00\xff\x00"s}}}},
        StreamCase{"CommandsBetweenDataBytes",
                   "a\xff\xf1"
                   "b\xff\xf9"
                   "c"s,
                   {"abc"}},
        // The greeting ser2net gives a Telnet client: binary and suppress-go-ahead are agreed
        // both ways, its echo and anything unknown declined, and its agreement to the
        // offered COM-PORT-OPTION needs no reply.
        StreamCase{
            "ServerGreeting",
            "\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfe\x01\xff\xfd\x00\xff\xfb\x00"
            "\xff\xfd\x2c\xff\xfd\x18"s,
            {"", "\xff\xfd\x03\xff\xfb\x03\xff\xfe\x01\xff\xfb\x00\xff\xfd\x00\xff\xfc\x18"s}},
        StreamCase{"AgreedOptionsAreNotAnsweredAgain",
                   "\xff\xfb\x00\xff\xfb\x00\xff\xfc\x00\xff\xfc\x00"s,
                   {"", "\xff\xfd\x00\xff\xfe\x00"s}},
        StreamCase{"AnUnendedNegotiationIsBounded",
                   "\xff\xfa\x2c\x65"s + std::string(100, 'x') +
                       "\xff\xf0"
                       "y"s,
                   {"y", "", {{101, std::string(15, 'x')}}}}),
    [](const auto& info) { return info.param.name; });

TEST(TelnetWriter, DoublesFfInDataAndInCommandValues)
{
    EXPECT_EQ(TelnetEscaped("a\xff"
                            "b\xff\xff"s),
              "a\xff\xff"
              "b\xff\xff\xff\xff"s);
    // The value is 65280 in network byte order, 00 00 FF 00. Its FF is doubled, while those of the
    // frame around it stay single.
    EXPECT_EQ(ComPortCommand(telnet::ComPort::SetBaudRate, "\x00\x00\xff\x00"s),
              "\xff\xfa\x2c\x01\x00\x00\xff\xff\x00\xff\xf0"s);
}

}  // namespace
}  // namespace zqv
