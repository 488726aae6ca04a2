// A device server's bytes, split anywhere: the Telnet reader takes them whole or in pieces
// alike, never gives more data than it was sent, keeps bounded state, and gives back exactly
// the data that was sent escaped.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "serial/network/TelnetStream.h"
#include "fuzz/Require.h"

namespace {

using namespace zqv;

struct Result {
    std::string data;
    std::string replies;
    std::string values;  // every COM-PORT-OPTION value, by code
};

Result Values(TelnetReader& reader, std::string replies)
{
    Result result{reader.data(), std::move(replies), {}};
    for (int code = 0; code < 256; ++code) {
        if (const std::string* value = reader.comPortValue(static_cast<unsigned char>(code))) {
            Require(value->size() <= 16, "a COM-PORT-OPTION value is bounded");
            result.values += std::to_string(code) + "=" + *value + ";";
        }
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider input(bytes, size);
    const std::string stream = input.ConsumeRandomLengthString(size);

    TelnetReader whole;
    whole.Take(stream);
    const Result once = Values(whole, whole.TakeReplies());
    Require(once.data.size() <= stream.size(), "no more data than bytes");

    TelnetReader pieces;
    std::string replies;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, stream.size() - at);
        pieces.Take(std::string_view(stream).substr(at, piece));
        replies += pieces.TakeReplies();
        at += piece;
    }
    const Result split = Values(pieces, replies);
    Require(split.data == once.data, "the data does not depend on the split");
    Require(split.replies == once.replies, "the replies do not depend on the split");
    Require(split.values == once.values, "the values do not depend on the split");

    TelnetReader plain;
    plain.Take(TelnetEscaped(stream));
    Require(plain.data() == stream, "escaped data comes back as it was");
    Require(plain.TakeReplies().empty(), "plain data asks for no reply");
    return 0;
}
