/*
 * Writes the chart screen's text: the header on row 1, the birth date on row 16 and the key guide
 * on row 24. The header comes first, because it clears text and graphics alike; the other
 * functions place the cursor themselves and overwrite just their own row.
 */
#include "chart/chart_text.h"

#include "chart/chart_graphics.h"
#include "console/console_output.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "model/date_state.h"

void draw_chart_header() {
  clear_screen();
  gfx_clear();
  // clear_screen leaves the cursor at row 1, column 1.
  if (chart_scale >= 2) {
    print_text("  ** ＢＩＯＲＨＹＴＨＭ **  ");
    print_number(chart_month.year);
    print_text(" 年 ");
    print_number(chart_month.month);
    print_text(" 月");
  } else {
    // The short form ends by column 20 for a four-digit year, ahead of the scale 1 legend.
    print_text(" <BIORHYTHM> ");
    print_number(chart_month.year);
    print_text("/");
    print_number(chart_month.month);
  }
  draw_legend();
}

void show_birthday_line() {
  locate(16, 3);
  print_number(birth_date.year);
  print_text("年 ");
  print_number(birth_date.month);
  print_text("月 ");
  print_number(birth_date.day);
  print_text("日(");
  // The weekday comes from the day number, not from birth_date, so the two must describe the same
  // day.
  print_text(weekday_name(birth_day_number));
  print_text(") 生まれ");
}

void clear_info_row() {
  locate(16, 2);
  // Single blanks in columns 2 and 65 and double-width ones between and after them: 1 + 62 + 1 + 6
  // = 70 columns.
  print_text(" 　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　 　　　");
}

void show_key_guide() {
  locate(24, 2);
  print_text("[終了]..終了   [ﾀﾌﾞ]..印刷   [空白]..翌月   [実行]..診断   [→]..解説 ");
}

void clear_guide_row() {
  locate(24, 2);
  print_text("　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　");
}
