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

struct DateState {
  Date birth_date{};  // month 0: no birthday known
  DayNumber birth_day_number = 0;
  ChartMonth chart_month{};
  DayNumber chart_first_day_number = 0;
  std::int32_t chart_month_length = 0;  // 0 until the first chart
  Date work_date{};
  EntryState entry_state = ENTRY_NONE;
  Today today{};
};
inline DateState date_state;

inline Date& birth_date = date_state.birth_date;
inline DayNumber& birth_day_number = date_state.birth_day_number;
inline ChartMonth& chart_month = date_state.chart_month;
inline DayNumber& chart_first_day_number = date_state.chart_first_day_number;
inline std::int32_t& chart_month_length = date_state.chart_month_length;
inline Date& work_date = date_state.work_date;
inline EntryState& entry_state = date_state.entry_state;
inline Today& today = date_state.today;
