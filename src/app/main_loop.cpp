#include "app/main_loop.h"

#include "app/explanation.h"
#include "app/start_up.h"
#include "app/title.h"
#include "chart/chart_graphics.h"
#include "chart/chart_text.h"
#include "console/console_output.h"
#include "console/delay.h"
#include "console/fatal_error.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "core/program_flow.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "devices/printing/chart_printing.h"
#include "diagnosis/caution_days.h"
#include "diagnosis/diagnosis_dialog.h"
#include "entry/date_entry.h"
#include "model/date_state.h"

namespace {

// The drawing steps must leave the console in its normal attribute, or the
// texts of the display step would take over their colour.
void consistency_check() {
  if (!text_attribute_active) return;
  print_text("\x1b[0m");
  print_text("スタックがずれています。");
  delay(200);
}

void draw_chart() {
  chart_month_length = month_length(chart_month.year, chart_month.month);
  draw_chart_header();
  draw_chart_grid();
  draw_curves();
  consistency_check();
}

// Rows 16 to 24 of the chart screen, then the next key. True when the chart
// must be drawn anew.
bool display_and_dispatch() {
  clear_info_row();
  show_birthday_line();
  show_caution_days();
  show_explanation_page();
  show_key_guide();
  flush_keys();
  switch (wait_key()) {
    case KEY_TAB:
      print_chart();
      return false;
    case KEY_EXECUTE:
      diagnosis_dialog();
      return false;
    case KEY_SPACE:
      advance_chart_month();
      return true;
    case KEY_ESC:
      restart_to_top();
    default:
      return false;
  }
}

void run_from_top() {
  cursor_off();
  if (!init_done) one_time_initialisation();
  show_title();
  ask_birthday();
  ask_chart_month();
  for (;;) {
    draw_chart();
    while (!display_and_dispatch()) {
    }
  }
}

[[noreturn]] void farewell() {
  clear_screen();
  gfx_clear();
  locate(10, 25);
  print_text("★☆★☆　ま た ね　☆★☆★");
  locate(22, 1);
  cursor_on();
  end_program();
}

}  // namespace

void main_loop() {
  for (;;) {
    try {
      run_from_top();
    } catch (const RestartToTop&) {
      clear_screen();
      gfx_clear();
    } catch (const QuitProgram&) {
      farewell();
    }
  }
}
