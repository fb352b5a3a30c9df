#include "devices/printing/chart_printing.h"

#include <cstdint>
#include <string_view>

#include "chart/chart_graphics.h"
#include "chart/chart_text.h"
#include "console/console_output.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "core/program_state.h"
#include "devices/printer.h"
#include "entry/date_entry.h"
#include "model/calendar.h"
#include "model/date_state.h"

namespace {

constexpr std::int32_t MEMO_MAX_BYTES = 79;
// The keys that print 1 to 12 months, in that order.
constexpr std::string_view COUNT_KEYS = "123456789ABC";
// A key that is not in the table of counts.
constexpr std::int32_t PRINTING_CANCELLED = -1;

// Lets the user type the memo on row 16, then shows it or the birthday line.
void ask_memo() {
  clear_guide_row();
  locate(16, 2);
  print_text("　◆ 印刷メモ→〔　　　　　　　　　　　　　　　　　　　　　　〕");
  locate(16, 19);
  cursor_on();
  print_memo = input_text(MEMO_MAX_BYTES);
  cursor_off();
  clear_info_row();
}

// Row 16 of a printed chart: the memo, or the birthday line without one.
void show_memo_line() {
  if (print_memo.empty()) {
    show_birthday_line();
    return;
  }
  locate(16, 3);
  print_text(print_memo);
}

void show_paper_prompt() {
  locate(24, 2);
  print_text("\x1b[33m");
  print_reverse("　◆ 用紙をセットして [実行] を押してください。 ");
  print_text("\x1b[34m");
  print_text("       123456789ABC");
  print_text("\x1b[0m");
}

// The number of months a key at the paper prompt asks for: 0 for the
// execute key (the screen as it is), or PRINTING_CANCELLED.
std::int32_t month_count(std::uint16_t key) {
  if (key == KEY_EXECUTE) return 0;
  if (key >= 'a' && key <= 'z') key = static_cast<std::uint16_t>(key - ('a' - 'A'));
  const std::size_t at =
      key > 0x7F ? std::string_view::npos : COUNT_KEYS.find(static_cast<char>(key));
  if (at == std::string_view::npos) return PRINTING_CANCELLED;
  return static_cast<std::int32_t>(at) + 1;
}

// The chart of the month after the charted one, with the memo line.
void draw_next_month() {
  advance_chart_month();
  chart_month_length = month_length(chart_month.year, chart_month.month);
  draw_chart_header();
  draw_chart_grid();
  draw_curves();
  show_memo_line();
}

}  // namespace

// Asks for a memo and a month count, then copies the screen once per month.
void print_chart() {
  print_memo.clear();
  if (chart_scale >= 2) {
    ask_memo();
    show_memo_line();
  }
  show_paper_prompt();
  flush_keys();
  const std::uint16_t key = wait_key();
  clear_guide_row();
  std::int32_t months = month_count(key);
  if (months == PRINTING_CANCELLED) return;
  for (;;) {
    locate(16, 2);
    if (dot_mode >= DOT_8 && dot_mode <= DOT_24 && months >= 1) {
      hardcopy_set_region(1, 1, 320 * chart_scale + 1, 128 * chart_scale);
    }
    hardcopy_screen();
    months -= 1;
    if (months <= 0) return;
    draw_next_month();
  }
}
