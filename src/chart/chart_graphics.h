// The chart's graphics: legend, frame and ticks, curves, day scale, marks.
#pragma once

void draw_legend();
void draw_chart_grid();
void draw_curves();
