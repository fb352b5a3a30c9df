/*
 * Writes the title screen for the current display geometry. show_title reads dot_mode to decide on
 * the frame and chart_scale to choose between the banner and the block letters, so both must be
 * set beforehand. The frame is drawn first, then the text.
 */
#include "app/title.h"

#include <array>
#include <string_view>

#include "app/start_up.h"
#include "console/console_output.h"
#include "core/program_state.h"
#include "devices/graphics.h"

namespace {

constexpr std::int32_t TITLE_FRAME_COLOUR = 2;
constexpr std::int32_t TITLE_FRAME_OUTLINES = 5;
constexpr std::int32_t FIRST_LETTER_ROW = 5;

// BIORHYTHM in squares, rows 5 to 11 from column 6.
constexpr std::array<std::string_view, 7> BLOCK_LETTERS{
    "■■■  ■■  ■■■  ■■■  ■  ■ ■    ■ ■■■■ ■  ■ ■    ■",
    "■   ■  ■  ■    ■ ■   ■ ■  ■  ■  ■     ■    ■  ■ ■■■■",
    "■   ■  ■  ■    ■ ■   ■ ■  ■   ■■      ■    ■  ■ ■ ■ ■",
    "■■■   ■  ■    ■ ■■■  ■■■    ■       ■    ■■■ ■    ■",
    "■   ■  ■  ■    ■ ■ ■   ■  ■    ■       ■    ■  ■ ■    ■",
    "■   ■  ■  ■    ■ ■  ■  ■  ■    ■       ■    ■  ■ ■    ■",
    "■■■  ■■  ■■■  ■   ■ ■  ■    ■       ■    ■  ■ ■    ■",
};

// The title in one reverse-video line, for the smallest display.
constexpr std::string_view BANNER = " Ｂ Ｉ Ｏ Ｒ Ｈ Ｙ Ｔ Ｈ Ｍ ";

}  // namespace

void show_title() {
  // The test is on dot_mode because DOT_24, DOT_25 and DOT_30 share scale 3, and only the first of
  // them has a frame.
  if (dot_mode == DOT_8 || dot_mode == DOT_16 || dot_mode == DOT_24) draw_title_frame();
  if (chart_scale == 1) {
    locate(4, 7);
    print_reverse(BANNER);
  } else {
    std::int32_t row = FIRST_LETTER_ROW;
    for (std::string_view letters : BLOCK_LETTERS) {
      locate(row++, 6);
      print_text(letters);
    }
  }
  locate(23, 58);
  print_text("ｵﾌﾟｼｮﾝ => 24 25 30");
  locate(1, 58);
  print_text(version_notice());
}

// At scale 2 with half_row 8 the outer box is 24, 48, 613, 192. Each further box moves in by one
// dot on every side, so the fifth is 28, 52, 609, 188.
void draw_title_frame() {
  const std::int32_t k = chart_scale;
  gfx_colour(TITLE_FRAME_COLOUR);
  std::int32_t x1 = 8 * k + half_row;
  std::int32_t y1 = 24 * k;
  std::int32_t x2 = 304 * k + 5;
  std::int32_t y2 = 96 * k;
  for (std::int32_t i = 0; i < TITLE_FRAME_OUTLINES; ++i) {
    gfx_box(x1++, y1++, x2--, y2--);
  }
}
