// The caution-day summary under the chart.
#pragma once

#include <array>
#include <cstdint>

// Per rhythm, the column of the last caution day written; 6 before the first.
extern std::array<std::int32_t, 3> caution_column;

// Writes the yellow box with each rhythm's caution days of chart_month.
void show_caution_days();
