#include "model/calendar.h"

#include <array>

#include "console/fatal_error.h"

namespace {

constexpr std::array<std::string_view, 7> WEEKDAY_NAMES{"日", "月", "火", "水", "木", "金", "土"};

constexpr std::array<std::int32_t, 12> MONTH_LENGTHS{31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

}  // namespace

// The serial day of a date. The year is counted from 1 March so that the leap
// day falls at its end; 64-bit products keep every 32-bit year exact.
DayNumber day_number(const Date& date) {
  std::int64_t y = date.year;
  std::int64_t m = date.month;
  if (m >= 3) {
    m += 1;
  } else {
    y -= 1;
    m += 13;
  }
  return y * 36525 / 100 + m * 3060 / 100 + date.day - y / 100 + y / 400;
}

// The weekday of a day number, 0 for Sunday: (n - 1) mod 7, formed without
// the subtraction so that no day number can overflow.
std::int32_t weekday_of(DayNumber n) {
  return static_cast<std::int32_t>((n % 7 + 6) % 7);
}

// The weekday's one-character name, as program text.
std::string_view weekday_name(DayNumber n) {
  return checked_entry(WEEKDAY_NAMES, weekday_of(n));
}

// The number of days of a month (1 to 12) under the Gregorian leap-year rule.
std::int32_t month_length(std::int32_t year, std::int32_t month) {
  const std::int32_t length = checked_entry(MONTH_LENGTHS, month, 1);
  if (length == 28 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
  return length;
}
