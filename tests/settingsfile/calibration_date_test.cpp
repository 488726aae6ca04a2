/*
 * Pins down how calibration dates are read, aged and configured. A table runs texts through
 * CalibrationDate under a given DateOrder and compares the result, written back by IsoDate, with
 * the expected ISO text. The other tests check the age limit at its boundary and the short names
 * that select an order.
 */
#include <gtest/gtest.h>

#include "settingsfile/CalibrationDate.h"

namespace zqv {
namespace {

using namespace std::chrono;

struct DateCase {
    const char* text;
    DateOrder order;
    const char* read;  // YYYY-MM-DD, or nullptr: no date
};

// What a flowmeter may give, and how each order reads it: a date with slashes is never
// guessed, and a day no calendar has is no date in any order.
const DateCase kCases[] = {
    {"2026-03-01", DateOrder::Unknown, "2026-03-01"},
    {" 2026-03-01\r", DateOrder::Unknown, "2026-03-01"},
    {"2026-03-01", DateOrder::MonthDayYear, "2026-03-01"},
    {"04/11/2024", DateOrder::Unknown, nullptr},
    {"04/11/2024", DateOrder::DayMonthYear, "2024-11-04"},
    {"04/11/2024", DateOrder::MonthDayYear, "2024-04-11"},
    {"4/1/2024", DateOrder::DayMonthYear, "2024-01-04"},
    {"27/06/2025", DateOrder::MonthDayYear, nullptr},
    {"2024-02-29", DateOrder::Unknown, "2024-02-29"},
    {"2025-02-29", DateOrder::Unknown, nullptr},
    {"2025-13-01", DateOrder::Unknown, nullptr},
    {"2025-1-01", DateOrder::Unknown, nullptr},
    {"2025-01-01x", DateOrder::Unknown, nullptr},
    {"04/11/24", DateOrder::DayMonthYear, nullptr},
    {"04-11-2024", DateOrder::DayMonthYear, nullptr},
    {"04/11/2024/1", DateOrder::DayMonthYear, nullptr},
    {"", DateOrder::DayMonthYear, nullptr},
    {"N/A", DateOrder::DayMonthYear, nullptr},
};

TEST(CalibrationDate, ReadsIsoAlwaysAndSlashesOnlyInTheOrderGiven)
{
    for (const DateCase& c : kCases) {
        const auto date = CalibrationDate(c.text, c.order);
        if (c.read) {
            // Must be fatal: the next line dereferences date, so a missing one ends the whole test
            // here.
            ASSERT_TRUE(date) << c.text;
            EXPECT_EQ(IsoDate(*date), c.read) << c.text;
        } else {
            // The streamed text is evaluated only when the check fails, that is when date holds a
            // value, so *date is never taken from an empty result.
            EXPECT_FALSE(date) << c.text << " read as " << IsoDate(*date);
        }
    }
}

TEST(CalibrationDate, IsOlderThanADayCountOnlyPastIt)
{
    const year_month_day today = 2027y / January / 4d;
    // No 29 February lies between, so the age is exactly 365 days, which is not past the limit; a
    // day earlier makes it 366.
    EXPECT_FALSE(CalibrationOlderThan(2026y / January / 4d, today, 365));
    EXPECT_TRUE(CalibrationOlderThan(2026y / January / 3d, today, 365));
    EXPECT_FALSE(CalibrationOlderThan(today, today, 0));
    EXPECT_TRUE(CalibrationOlderThan(2027y / January / 3d, today, 0));
    // A date after today has a negative age, so it is not older than any limit of zero or more.
    EXPECT_FALSE(CalibrationOlderThan(2028y / January / 1d, today, 30));
}

TEST(CalibrationDate, OrderNames)
{
    EXPECT_EQ(DateOrderNamed("dmy"), DateOrder::DayMonthYear);
    EXPECT_EQ(DateOrderNamed("mdy"), DateOrder::MonthDayYear);
    // Names match exactly, in lower case, and an unknown one gives an empty result, not
    // DateOrder::Unknown.
    EXPECT_FALSE(DateOrderNamed("ymd"));
    EXPECT_FALSE(DateOrderNamed("DMY"));
}

}  // namespace
}  // namespace zqv
