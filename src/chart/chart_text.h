// The text frame of the chart screen.
#pragma once

// Clears both planes, writes the header with the chart month, then the legend.
void draw_chart_header();
// The birth date with its weekday on row 16.
void show_birthday_line();
// Blanks row 16, columns 2 to 71.
void clear_info_row();
// The keys of the chart screen on row 24.
void show_key_guide();
// Blanks row 24, columns 2 to 71.
void clear_guide_row();
