/*
 * Reads the charted month from the digits in the screen's first row, and names a run by its first
 * and last months.
 */
#include "platform/printer/print_run.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t MAX_NUMBERS = 2;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string month_text(ChartMonth m) {
  char text[24];
  std::snprintf(text, sizeof text, "%d-%02d", m.year, m.month);
  return text;
}

}  // namespace

std::optional<ChartMonth> charted_month(const ScreenModel& screen) {
  const std::string row = screen.row_text(1);
  std::vector<int> numbers;
  for (std::size_t i = 0; i < row.size() && numbers.size() < MAX_NUMBERS;) {
    if (!is_digit(row[i])) {
      ++i;
      continue;
    }
    int value = 0;
    // Takes the whole run of digits, so " <BIORHYTHM> 1999/3" gives 1999, then 3. A number too
    // large for an int ends the search with no month.
    const auto [end, error] = std::from_chars(row.data() + i, row.data() + row.size(), value);
    if (error != std::errc{}) return std::nullopt;
    numbers.push_back(value);
    i = static_cast<std::size_t>(end - row.data());
  }
  // Only the month's range is checked; the year is taken as it stands.
  if (numbers.size() < MAX_NUMBERS || numbers[1] < 1 || numbers[1] > 12) return std::nullopt;
  return ChartMonth{numbers[0], numbers[1]};
}

std::string run_title(std::optional<ChartMonth> first, std::optional<ChartMonth> last) {
  std::string title = PROGRAM_NAME;
  if (!first) return title;
  title.append(" ").append(month_text(*first));
  // A run within one month names it once, and an unknown last month leaves the first alone.
  if (last && (last->year != first->year || last->month != first->month)) {
    title.append(" to ").append(month_text(*last));
  }
  return title;
}

}  // namespace platform
