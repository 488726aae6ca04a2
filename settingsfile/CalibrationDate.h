#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// How a date with slashes is to be read. A flowmeter says 04/11/2024 without saying which of
// the two it means, so none is assumed: such a date is read only once the user says.
enum class DateOrder { Unknown, DayMonthYear, MonthDayYear };

// "dmy" or "mdy", as --date-order takes it.
std::optional<DateOrder> DateOrderNamed(std::string_view name);

// Said of a calibration date that CalibrationDate does not read: never "due".
inline constexpr char kNotADate[] = "not a date this program reads";

// The calibration date a flowmeter gave, as a day: ISO 8601 YYYY-MM-DD always, DD/MM/YYYY or
// MM/DD/YYYY as `order` says (day and month of one or two digits). Spaces around it are left
// out; anything else, a day that no calendar has (2025-02-30) included, is no date.
std::optional<std::chrono::year_month_day> CalibrationDate(std::string_view text,
                                                           DateOrder order = DateOrder::Unknown);

// Whether a calibration of `date` is more than `days` days old on `today`.
bool CalibrationOlderThan(std::chrono::year_month_day date, std::chrono::year_month_day today,
                          int days);

// The date as YYYY-MM-DD.
std::string IsoDate(std::chrono::year_month_day date);

}  // namespace zqv
