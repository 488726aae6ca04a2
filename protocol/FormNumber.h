#pragma once

#include <optional>
#include <string_view>

namespace zqv {

// A decimal integer at the start of a form text: leading white space, one optional sign,
// then digits up to the first other character. Empty when the text does not begin with a
// number. Values beyond int are clamped to int's range.
std::optional<int> LeadingNumber(std::string_view text);

// The same, reading a text that does not begin with a number as 0.
int ReadFormNumber(std::string_view text);

}  // namespace zqv
