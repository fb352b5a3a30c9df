/*
 * Gives the shared date state its starting values: zeros and ENTRY_NONE.
 */
#include "model/date_state.h"

Date birth_date{};
DayNumber birth_day_number = 0;
ChartMonth chart_month{};
DayNumber chart_first_day_number = 0;
std::int32_t chart_month_length = 0;
Date work_date{};
EntryState entry_state = ENTRY_NONE;
Today today{};
