// The chart's graphics: legend, frame and ticks, curves, day scale, marks.
#pragma once

#include <cstdint>

// The legend of the three rhythms on row 1: labels and pen samples.
void draw_legend();
// The frame, the zero line and a tick for each day of the chart month.
void draw_chart_grid();
// The day scale, the three curves and the marks beside the zero line.
void draw_curves();
// The day numbers on row 7; leaves the cursor at row 16, column 1.
void print_day_scale();
// Half the length of day d's tick, d from 1 to 31, in dots.
std::int32_t day_tick_half_length(std::int32_t d);
