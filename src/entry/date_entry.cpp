/*
 * Runs the birthday and month dialogs and turns their fields into day numbers. entry_state carries
 * the mode into enter_date_fields and the outcome back, and work_date carries the typed date.
 */
#include "entry/date_entry.h"

#include <limits>

#include "console/console_output.h"
#include "entry/birthday_confirmation.h"
#include "entry/date_fields.h"
#include "entry/dialog_area.h"
#include "model/date_state.h"

void ask_birthday() {
  if (entry_state == ENTRY_CONFIRMED) {
    confirm_birthday();
    if (entry_state == ENTRY_CONFIRMED) return;
  }
  entry_state = ENTRY_BIRTHDAY;
  locate(16, 14);
  print_text("◆ あなたの誕生日は？　　　　　　　　");
  enter_date_fields();
  // A confirmed state here means that an empty year led to confirm_birthday, which keeps
  // birth_date; otherwise the typed fields replace it.
  if (entry_state != ENTRY_CONFIRMED) birth_date = work_date;
  birth_day_number = day_number(birth_date);
  clear_dialog_area();
}

void ask_chart_month() {
  // enter_date_fields picks its mode from this, so it must be set first.
  entry_state = ENTRY_MONTH;
  locate(16, 14);
  print_text("◆ 調べたいのは？　　　　　　　　　　");
  enter_date_fields();
  chart_month = ChartMonth{work_date.year, work_date.month};
  chart_first_day_number = day_number(work_date);
  entry_state = ENTRY_CONFIRMED;
}

void advance_chart_month() {
  // December of the largest year the dialogs accept has no next month.
  if (chart_month.month >= 12 && chart_month.year == std::numeric_limits<std::int32_t>::max()) {
    return;
  }
  chart_month.month += 1;
  if (chart_month.month >= 13) {
    chart_month.month = 1;
    chart_month.year += 1;
  }
  // Day 1 makes the day number that of the month's first day.
  work_date = Date{chart_month.year, chart_month.month, 1};
  chart_first_day_number = day_number(work_date);
}
