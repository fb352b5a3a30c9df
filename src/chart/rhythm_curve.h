// One rhythm's curve over the 31 days of the chart.
#pragma once

#include <cstdint>

enum PenStyle : std::int32_t { PEN_SOLID, PEN_DASHED, PEN_DOTTED };

// Draws the rhythm of this period from the start of day 0 to the start of
// day 31 of the chart month, in the colour in force.
void plot_rhythm_curve(std::int32_t period, PenStyle pen);
