/*
 * Reads a calibration date from text as a calendar day, tells whether it is older than a limit and
 * writes it back as text. The parsing helpers take the text by reference and strip what they have
 * read from its front, so each starts where the last one stopped. The shape, digits and
 * separators, is checked first; whether the calendar has such a day is checked after that, in Day.
 */
#include "settingsfile/CalibrationDate.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace zqv {
namespace {

// A number of `least` to `most` digits at the front of `text`, taken off it.
std::optional<int> TakeNumber(std::string_view& text, std::size_t least, std::size_t most)
{
    std::size_t digits = 0;
    // Digits beyond `most` stay in `text` and fail the next check: "123/4/2024" gives 12, then a 3
    // where the slash must be.
    while (digits < text.size() && digits < most && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits < least) return std::nullopt;
    int number = 0;
    std::from_chars(text.data(), text.data() + digits, number);
    text.remove_prefix(digits);
    return number;
}

bool Take(std::string_view& text, char separator)
{
    if (text.empty() || text.front() != separator) return false;
    text.remove_prefix(1);
    return true;
}

// Three numbers with `separator` between them, and nothing after.
std::optional<std::array<int, 3>> ThreeNumbers(std::string_view text, char separator,
                                               std::array<std::size_t, 3> least,
                                               std::array<std::size_t, 3> most)
{
    std::array<int, 3> numbers{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0 && !Take(text, separator)) return std::nullopt;
        const auto number = TakeNumber(text, least[i], most[i]);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    if (!text.empty()) return std::nullopt;
    return numbers;
}

std::optional<std::chrono::year_month_day> Day(int year, int month, int day)
{
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    // Blank text ends here, since substr would throw on npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<DateOrder> DateOrderNamed(std::string_view name)
{
    if (name == "dmy") return DateOrder::DayMonthYear;
    if (name == "mdy") return DateOrder::MonthDayYear;
    return std::nullopt;
}

std::optional<std::chrono::year_month_day> CalibrationDate(std::string_view text, DateOrder order)
{
    text = Trimmed(text);
    if (const auto iso = ThreeNumbers(text, '-', {4, 2, 2}, {4, 2, 2}))
        return Day((*iso)[0], (*iso)[1], (*iso)[2]);
    if (order == DateOrder::Unknown) return std::nullopt;
    const auto slashed = ThreeNumbers(text, '/', {1, 1, 4}, {2, 2, 4});
    if (!slashed) return std::nullopt;
    const auto [first, second, year] = *slashed;
    // 04/11/2024 is 4 November or 11 April, by `order`. With DayMonthYear, 04/13/2024 gives month
    // 13, which Day refuses; the order is never swapped to make a date fit.
    return order == DateOrder::DayMonthYear ? Day(year, second, first) : Day(year, first, second);
}

bool CalibrationOlderThan(std::chrono::year_month_day date, std::chrono::year_month_day today,
                          int days)
{
    // Counted in whole days, and exactly `days` is not yet older: with 365, a date of 2024-01-01
    // passes on 2024-12-31 and is older on 2025-01-01.
    return std::chrono::sys_days(today) - std::chrono::sys_days(date) > std::chrono::days(days);
}

std::string IsoDate(std::chrono::year_month_day date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace zqv
