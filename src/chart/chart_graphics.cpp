#include "chart/chart_graphics.h"

void draw_legend() {}
void draw_chart_grid() {}
void draw_curves() {}
