// The text frame of the chart screen.
#pragma once

void draw_chart_header();
void show_birthday_line();
void clear_info_row();
void show_key_guide();
void clear_guide_row();
