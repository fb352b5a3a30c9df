// The birthday and month dialogs, and the step to the next month.
#pragma once

// Leaves a confirmed or newly typed birth_date with its birth_day_number.
void ask_birthday();
// Sets chart_month and chart_first_day_number; entry_state ends confirmed.
void ask_chart_month();
// Moves chart_month one month on.
void advance_chart_month();
