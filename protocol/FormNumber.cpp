#include "FormNumber.h"

#include <climits>
#include <cstdint>

namespace zqv {

namespace {

// White space as the C locale has it, independent of the process locale and safe for the
// Latin-1 bytes a form text may hold.
constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<int> LeadingNumber(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !IsDigit(text[pos])) return std::nullopt;

    // The magnitude stops growing just past int's range, so any number of digits is safe.
    constexpr std::int64_t kLimit = std::int64_t{INT_MAX} + 1;
    std::int64_t magnitude = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[pos] - '0');
    }
    if (negative) return magnitude >= kLimit ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

int ReadFormNumber(std::string_view text)
{
    return LeadingNumber(text).value_or(0);
}

}  // namespace zqv
