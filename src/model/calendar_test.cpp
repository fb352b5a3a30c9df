/*
 * Checks the calendar arithmetic against known dates and against an independent count of whole
 * years, up to the largest 32-bit year. walk_years steps through every date of a range and so ties
 * day numbers, weekdays and month lengths together: a mismatch stops the walk at the date
 * concerned.
 */
#include "model/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "harness/session.h"

namespace {

using harness::sj;

constexpr std::int32_t MAX_YEAR = std::numeric_limits<std::int32_t>::max();

// Day number of 1 January by counting whole years, not by the March-based rule.
DayNumber first_of_january(std::int64_t year) {
  const std::int64_t y = year - 1;
  // Year 1 gives 0 + 1 + 428 = 429; the three divisions add the leap days of the years before.
  return 365 * y + y / 4 - y / 100 + y / 400 + 1 + 428;
}

struct DayCase {
  Date date;
  DayNumber number;
  std::int32_t weekday;
  const char* name;
};

TEST(DayNumber, WorkedExamplesWithTheirWeekdays) {
  const DayCase cases[] = {
      {{1, 1, 1}, 429, 1, "月"},         {{1956, 2, 29}, 714536, 3, "水"},
      {{1990, 1, 1}, 726896, 1, "月"},   {{2000, 3, 1}, 730608, 3, "水"},
      {{2026, 12, 20}, 740398, 0, "日"}, {{2026, 12, 22}, 740400, 2, "火"},
      {{2026, 12, 24}, 740402, 4, "木"}, {{2026, 12, 25}, 740403, 5, "金"},
      {{2026, 12, 26}, 740404, 6, "土"},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << '-' << c.date.month << '-' << c.date.day);
    EXPECT_EQ(day_number(c.date), c.number);
    // For 740398 the remainder by 7 is 1, and (1 + 6) mod 7 = 0, a Sunday.
    EXPECT_EQ(weekday_of(c.number), c.weekday);
    EXPECT_EQ(std::string(weekday_name(c.number)), sj(c.name));
  }
}

// day_number simply adds the day, so 31 February 2000 is two days past the 29th, which is 2 March.
TEST(DayNumber, DaysPastTheMonthsEndCountOnIntoTheNextMonth) {
  const std::pair<Date, Date> cases[] = {
      {{2001, 4, 31}, {2001, 5, 1}}, {{2001, 2, 29}, {2001, 3, 1}},  {{2000, 2, 31}, {2000, 3, 2}},
      {{2001, 2, 31}, {2001, 3, 3}}, {{1999, 12, 32}, {2000, 1, 1}},
  };
  for (const auto& [past_end, same_day] : cases) {
    SCOPED_TRACE(testing::Message()
                 << past_end.year << '-' << past_end.month << '-' << past_end.day);
    EXPECT_EQ(day_number(past_end), day_number(same_day));
  }
}

// Walks every day of the years [first, last] with month_length: each day is
// one more than the day before, its weekday one further on, and each year
// starts where counting whole years says it does.
void walk_years(std::int32_t first, std::int32_t last) {
  DayNumber previous = first_of_january(first) - 1;
  // The end is tested inside the loop, because year <= last would stay true at the largest year
  // and ++year would overflow.
  for (std::int32_t year = first;; ++year) {
    ASSERT_EQ(day_number({year, 1, 1}), first_of_january(year)) << year;
    for (std::int32_t month = 1; month <= 12; ++month) {
      for (std::int32_t day = 1; day <= month_length(year, month); ++day) {
        const DayNumber n = day_number({year, month, day});
        ASSERT_EQ(n, previous + 1) << year << '-' << month << '-' << day;
        ASSERT_EQ(weekday_of(n), (weekday_of(previous) + 1) % 7) << n;
        previous = n;
      }
    }
    if (year == last) break;
  }
}

// The ranges take in a full 400-year cycle, the century years 1900, 2000 and 2100, and the end of
// the 32-bit range.
TEST(DayNumber, ConsecutiveDatesHaveConsecutiveNumbers) {
  walk_years(1, 401);
  walk_years(1895, 2105);
  walk_years(MAX_YEAR - 401, MAX_YEAR);
}

// 400 x 365 + 97 leap days = 146097; the last start is 400 below the limit so that year + 400
// still fits.
TEST(DayNumber, FourHundredYearsHold146097Days) {
  for (std::int32_t year : {1, 1600, 2000, 1'000'000'001, MAX_YEAR - 400}) {
    EXPECT_EQ(day_number({year + 400, 3, 1}) - day_number({year, 3, 1}), 146097) << year;
  }
}

TEST(DayNumber, LastDayOfTheLastYearDoesNotOverflow) {
  const DayNumber last = day_number({MAX_YEAR, 12, 31});
  // Widened before adding 1, since the year after the last does not fit 32 bits.
  EXPECT_EQ(last, first_of_january(std::int64_t{MAX_YEAR} + 1) - 1);
  EXPECT_EQ(last, 784'352'296'367);
  EXPECT_EQ(std::string(weekday_name(last)), sj("火"));
}

TEST(MonthLength, MonthsAndLeapYears) {
  // 2147483600 is a multiple of 400 and so a leap year, while 2147483647 is odd and is not.
  const std::int32_t cases[][3] = {
      {1900, 2, 28},       {1800, 2, 28},  {2000, 2, 29}, {2004, 2, 29},     {2100, 2, 28},
      {2001, 2, 28},       {1, 2, 28},     {4, 2, 29},    {400, 2, 29},      {MAX_YEAR, 2, 28},
      {2147483600, 2, 29}, {2001, 1, 31},  {2001, 3, 31}, {2001, 4, 30},     {2001, 5, 31},
      {2001, 6, 30},       {2001, 7, 31},  {2001, 8, 31}, {2001, 9, 30},     {2001, 10, 31},
      {2001, 11, 30},      {2001, 12, 31}, {1, 4, 30},    {MAX_YEAR, 4, 30}, {2000, 12, 31},
  };
  for (const auto& [year, month, length] : cases) {
    EXPECT_EQ(month_length(year, month), length) << year << '-' << month;
  }
}

}  // namespace
