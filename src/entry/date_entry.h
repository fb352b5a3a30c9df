// The birthday and month dialogs, and the step to the next month.
#pragma once

void ask_birthday();
void ask_chart_month();
void advance_chart_month();
void clear_dialog_area();
