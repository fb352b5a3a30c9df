#include "entry/date_fields.h"

#include "console/console_output.h"
#include "console/delay.h"
#include "console/fatal_error.h"
#include "console/line_editor.h"
#include "core/program_flow.h"
#include "entry/birthday_confirmation.h"
#include "entry/dialog_area.h"
#include "model/date_state.h"

namespace {

// A number typed at the cursor, with the cursor shown while it is typed.
std::int32_t read_field() {
  cursor_on();
  const std::int32_t value = input_number();
  cursor_off();
  return value;
}

// The label at column 20 of a row, then the number typed after it.
std::int32_t ask_field(std::int32_t row, std::string_view label) {
  locate(row, 20);
  print_text(label);
  return read_field();
}

// True for the birthday dialog, false for the month dialog.
bool in_birthday_mode() {
  switch (entry_state) {
    case ENTRY_BIRTHDAY:
      return true;
    case ENTRY_MONTH:
      return false;
    default:
      index_guard_failed();
  }
}

// An empty, cancelled or non-positive year. True when the fields are done.
bool take_empty_year(bool birthday) {
  if (!birthday) {
    if (input_cancelled) {
      entry_state = ENTRY_CONFIRMED;
      restart_to_top();
    }
    use_current_month();
    return true;
  }
  if (input_cancelled) quit_program();
  if (birth_date.month == 0) return false;
  confirm_birthday();
  return entry_state == ENTRY_CONFIRMED;
}

// One pass from the year on. True when work_date holds accepted fields.
bool enter_fields_once(bool birthday) {
  locate(16, 39);
  print_text(birthday ? "[終了]..終了" : "[実行]..今月");
  work_date.year = ask_field(18, "西暦年　");
  if (work_date.year <= 0) return take_empty_year(birthday);
  locate(16, 39);
  print_text("　　　　　　　　");
  work_date.month = ask_field(19, "　　月　");
  if (work_date.month <= 0 || work_date.month >= 13) {
    clear_dialog_area();
    return false;
  }
  // The day's row is located in both modes; only the birthday asks for it.
  locate(20, 20);
  if (!birthday) {
    work_date.day = 1;
    return true;
  }
  print_text("　　日　");
  work_date.day = read_field();
  if (work_date.day <= 0 || work_date.day >= 32) {
    clear_dialog_area();
    return false;
  }
  return true;
}

}  // namespace

void enter_date_fields() {
  while (!enter_fields_once(in_birthday_mode())) {
  }
}

void use_current_month() {
  work_date = Date{today.year, today.month, 1};
  chart_month = ChartMonth{today.year, today.month};
  locate(18, 20);
  print_number(today.year);
  print_text(" 年 ");
  print_number(today.month);
  print_text(" 月を調べます。");
  delay(100);
}
