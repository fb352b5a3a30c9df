#include "model/calendar.h"

DayNumber day_number(const Date&) { return 0; }
std::int32_t weekday_of(DayNumber) { return 0; }
std::string_view weekday_name(DayNumber) { return "?"; }
std::int32_t month_length(std::int32_t, std::int32_t) { return 31; }
