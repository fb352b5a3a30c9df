/*
 * Asks for a day of the charted month, shows its diagnosis in a box over the same rows, and
 * repeats until ESC. ask_diagnosis_day leaves the day in the shared diag_date; show_diagnosis
 * turns it into a day number and lets day_states set the states from which the advice is picked.
 * chart_month, chart_first_day_number and birth_day_number must be set before the dialog runs.
 */
#include "diagnosis/diagnosis_dialog.h"

#include <string_view>

#include "chart/chart_text.h"
#include "console/console_output.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "diagnosis/advice.h"
#include "entry/dialog_area.h"
#include "model/date_state.h"
#include "model/rhythm.h"

namespace {

constexpr std::string_view BOX_TOP =
    "  %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%";
constexpr std::string_view BOX_SIDE =
    "  %　　　   　　　　　　 　　　　　　　　　　　　　　　　　　　　%";
constexpr std::string_view BOX_BOTTOM =
    "  %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%% Hit Any Key %%%%";
constexpr std::string_view AREA_BLANK =
    "　　　　　　     　　　　　 　　　　　　　　　　　　　　　　　　　　　　　　   ";

// The charted month is the month of today's date.
bool charting_current_month() {
  return chart_month.year == today.year && chart_month.month == today.month;
}

// Asks until a day is accepted; false when the user leaves with ESC.
bool ask_diagnosis_day() {
  for (;;) {
    locate(18, 14);
    print_text("◆ 診断する日はいつ？　　[終了]..終了");
    if (charting_current_month()) {
      locate(19, 39);
      print_text("[実行]..今日");
    }
    locate(20, 17);
    cursor_on();
    diag_date = input_number();
    cursor_off();
    // The range is tested before input_cancelled. An entry outside 1 to 31 means today in the
    // current month and a new question in any other.
    if (diag_date >= 1 && diag_date <= 31) return true;
    if (input_cancelled) {
      clear_dialog_area();
      return false;
    }
    if (charting_current_month()) {
      diag_date = today.day;
      return true;
    }
    clear_dialog_area();
  }
}

// The magenta box over rows 17 to 23, from column 1.
void draw_diagnosis_box() {
  print_text("\x1b[35m");
  locate(17, 0);
  print_text(BOX_TOP);
  new_line();
  for (int i = 0; i < 5; ++i) {
    print_text(BOX_SIDE);
    new_line();
  }
  // No new_line follows the bottom row, so the box ends on row 23.
  print_text(BOX_BOTTOM);
  print_text("\x1b[0m");
}

// The box with the day's heading, its number in the user's life and the advice.
void show_diagnosis() {
  draw_diagnosis_box();
  // Day 1 is the first day itself, hence the - 1. Day 31 of a 30-day month becomes the first of
  // the next month.
  const DayNumber diagnosed_day = chart_first_day_number + diag_date - 1;
  locate(17, 10);
  print_text(" ");
  print_number(diag_date);
  print_text(" 日(");
  print_text(weekday_name(diagnosed_day));
  print_text(")を診断します ");
  // This has to run before select_advice, which reads rhythm_states.
  day_states(diag_date);
  locate(17, 44);
  print_text(" 生後 ");
  // The birth date counts as day 1, so the day before it gives 0.
  print_number(diagnosed_day - birth_day_number + 1);
  print_text("日目 ");
  show_advice(select_advice());
}

}  // namespace

void diagnosis_dialog() {
  clear_guide_row();
  clear_info_row();
  clear_diagnosis_area();
  while (ask_diagnosis_day()) {
    show_diagnosis();
    flush_keys();
    const std::uint16_t key = wait_key();
    clear_diagnosis_area();
    // ESC is tested after the area is blanked, so the box is gone on either way out.
    if (key == KEY_ESC) return;
  }
}

void clear_diagnosis_area() {
  locate(17, 0);
  for (int i = 0; i < 7; ++i) {
    print_text(AREA_BLANK);
    new_line();
  }
}
