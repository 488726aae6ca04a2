/*
 * Runs ParseNetworkAddress over a table of addresses, checking the host of each accepted one and
 * the exact problem text of each refused one. The host pointer in a row decides which branch of
 * the loop judges it, so a refused row needs a null host and an accepted row a real one. Scheme
 * and port are checked after the loop, on one address each.
 */
#include <gtest/gtest.h>

#include "serial/network/NetworkAddress.h"

namespace zqv {
namespace {

TEST(ParseNetworkAddress, TakesWellFormedAddressesAndSaysWhatIsWrongWithTheOthers)
{
    struct Case {
        const char* text;
        const char* host;     // null: refused
        const char* problem;  // for a refused one
    };
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", "127.0.0.1", ""},
        {"rfc2217://serial-server.local:1", "serial-server.local", ""},
        {"tcp://[::1]:65535", "::1", ""},
        {"tcp://127.0.0.1", nullptr, "no port number after the host (HOST:PORT)"},
        {"tcp://127.0.0.1:", nullptr, "no port number after the host (HOST:PORT)"},
        {"tcp://[::1]", nullptr, "no port number after the host (HOST:PORT)"},
        {"tcp://:4001", nullptr, "no host before the port number"},
        {"rfc2217://[]:4001", nullptr, "no host before the port number"},
        {"tcp://host:0", nullptr, "the port number is not one from 1 to 65535"},
        {"tcp://host:65536", nullptr, "the port number is not one from 1 to 65535"},
        {"tcp://host:+80", nullptr, "the port number is not one from 1 to 65535"},
        {"tcp://host:80x", nullptr, "the port number is not one from 1 to 65535"},
        {"tcp://::1:4001", nullptr, "an IPv6 address needs its brackets ([ADDRESS]:PORT)"},
        {"tcp://user@host:4001", nullptr, "the host has a character no host name has"},
        {"tcp://a/b:4001", nullptr, "the host has a character no host name has"},
        {"telnet://host:23", nullptr, "it does not begin with tcp:// or rfc2217://"},
    };
    for (const Case& c : cases) {
        std::string problem;
        const auto address = ParseNetworkAddress(c.text, &problem);
        if (c.host) {
            // Fatal, because the next line dereferences the result; an accepted row that is
            // refused ends the test and the rows after it go unchecked.
            ASSERT_TRUE(address) << c.text << ": " << problem;
            EXPECT_EQ(address->host, c.host) << c.text;
        } else {
            EXPECT_FALSE(address) << c.text;
            EXPECT_EQ(problem, c.problem) << c.text;
        }
    }
    // Called without the second argument, so the parser also has to work for a caller that wants
    // no problem text.
    EXPECT_EQ(ParseNetworkAddress("rfc2217://h:4001")->scheme, NetworkScheme::Rfc2217);
    EXPECT_EQ(ParseNetworkAddress("tcp://h:4001")->port, "4001");
}

}  // namespace
}  // namespace zqv
