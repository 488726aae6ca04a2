/*
 * Checks how the leading decimal integer is taken from a text: LeadingNumber gives no value where
 * there is none, and ReadFormNumber gives 0 instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "protocol/FormNumber.h"

namespace zqv {
namespace {

struct NumberCase {
    std::string text;
    std::optional<int> number;
};

TEST(FormNumber, LeadingDecimalIntegerOrNone)
{
    // The "\xA0" "5" literal is split because a hex escape takes in every hex digit after it, so
    // "\xA05" would be one escape.
    const NumberCase cases[] = {
        {"250", 250},
        {"0", 0},
        {"007", 7},
        {"250 L/min", 250},
        {"  -12abc", -12},
        {"+7", 7},
        {" \t\n\v\f\r42", 42},
        {"0x1F", 0},  // decimal only: the number ends at the x
        {"12.9", 12},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+-5", std::nullopt},  // one sign only
        {"- 5", std::nullopt},  // the digits follow the sign directly
        {"Out of range.", std::nullopt},
        {"Unavailable", std::nullopt},
        {"\xA0"
         "5",
         std::nullopt},  // a Latin-1 no-break space is not white space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(ReadFormNumber(c.text), c.number.value_or(0)) << '"' << c.text << '"';
    }
}

TEST(FormNumber, NumbersBeyondIntClampToItsRange)
{
    // One past either end already clamps: 2147483648 gives 2147483647. Length alone does not,
    // since the last text has thirty digits but its leading zeros add nothing and it gives 42.
    const NumberCase cases[] = {
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"123456789012345678901234567890", INT_MAX},
        {"-123456789012345678901234567890xyz", INT_MIN},
        {"000000000000000000000000000042", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace zqv
