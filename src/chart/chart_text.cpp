#include "chart/chart_text.h"

void draw_chart_header() {}
void show_birthday_line() {}
void clear_info_row() {}
void show_key_guide() {}
void clear_guide_row() {}
