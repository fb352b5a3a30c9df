// The typed fields of the two date dialogs, and the current month.
#pragma once

// Reads year, month and (birthday mode) day into work_date; the mode comes
// from entry_state.
void enter_date_fields();
// Takes the chart month from today and announces it.
void use_current_month();
