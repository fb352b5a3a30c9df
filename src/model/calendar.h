// Calendar arithmetic: day numbers, weekdays, month lengths.
#pragma once

#include <cstdint>
#include <string_view>

struct Date {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
};

// Day numbers: the proleptic Gregorian ordinal plus 428. Wider than 32 bits
// so that every year the dialogs accept has one.
using DayNumber = std::int64_t;

DayNumber day_number(const Date& date);
std::int32_t weekday_of(DayNumber n);        // 0 Sunday to 6 Saturday
std::string_view weekday_name(DayNumber n);  // one full-width character
std::int32_t month_length(std::int32_t year, std::int32_t month);
