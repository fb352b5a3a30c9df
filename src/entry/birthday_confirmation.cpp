/*
 * Shows the known birthday and turns one key into a new entry_state, which callers read as the
 * answer. Confirming also fills work_date and birth_day_number, so the state left behind matches
 * birth_date.
 */
#include "entry/birthday_confirmation.h"

#include "console/console_output.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "core/program_flow.h"
#include "entry/dialog_area.h"
#include "model/date_state.h"

void confirm_birthday() {
  locate(16, 14);
  print_text("◆ あなたの誕生日は、　　　　　　　　　");
  locate(18, 20);
  print_number(birth_date.year);
  print_text(" 年 ");
  print_number(birth_date.month);
  print_text(" 月 ");
  print_number(birth_date.day);
  print_text(" 日です。");
  locate(20, 14);
  print_text("◇[実行]..確認    ◇[空白]..再入力　　");
  flush_keys();
  const std::uint16_t key = wait_key();
  if (key == KEY_ESC) quit_program();
  if (key == KEY_EXECUTE) {
    work_date = birth_date;
    birth_day_number = day_number(birth_date);
    entry_state = ENTRY_CONFIRMED;
  } else {
    entry_state = ENTRY_BIRTHDAY;
    // Column 33 holds the comma of the question, 14 + 3 + 16, and the question mark takes its
    // place.
    locate(16, 33);
    print_text("？");
  }
  clear_dialog_area();
}
