// The dates the user entered and the month on the chart: the dialogs set
// them, the model, the chart and the diagnosis read them.
#pragma once

#include <cstdint>

#include "model/calendar.h"

enum EntryState : std::int32_t { ENTRY_NONE, ENTRY_BIRTHDAY, ENTRY_MONTH, ENTRY_CONFIRMED };

struct ChartMonth {
  std::int32_t year;
  std::int32_t month;
};

struct Today {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t weekday;  // 1 to 7, 1 for Sunday
};

extern Date birth_date;  // month 0: no birthday known
extern DayNumber birth_day_number;
extern ChartMonth chart_month;
extern DayNumber chart_first_day_number;
extern std::int32_t chart_month_length;  // 0 until the first chart
extern Date work_date;
extern EntryState entry_state;
extern Today today;
