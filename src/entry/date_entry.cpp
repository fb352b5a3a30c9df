#include "entry/date_entry.h"

void ask_birthday() {}
void ask_chart_month() {}
void advance_chart_month() {}
void clear_dialog_area() {}
