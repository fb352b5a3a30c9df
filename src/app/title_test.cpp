/*
 * Checks the title screen in five display geometries. title_in sets the geometry globals, calls
 * show_title and hands back the machine, whose screen, output and graphics records the tests then
 * read. One test measures the block letters as runs of squares and blanks, the other checks which
 * of frame, letters and banner appear in each geometry.
 */
#include "app/title.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/start_up.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "harness/graphics_calls.h"
#include "harness/session.h"

namespace {

using harness::sj;

// The title written on a fresh machine in one display geometry.
std::unique_ptr<platform::TestMachine> title_in(DotMode mode) {
  // The machine lives on the heap so that its address stays the same after it has been attached
  // and returned.
  auto m = std::make_unique<platform::TestMachine>();
  harness::attach(*m, {});
  dot_mode = mode;
  // DOT_8 gives scale 1, DOT_16 scale 2, and the three larger modes all give 3.
  chart_scale = std::min<std::int32_t>(mode, 3);
  half_row = 4 * chart_scale;
  gfx_init();
  // Drops what gfx_init recorded, so that the counts below cover the title alone.
  m->graphics.clear();
  show_title();
  return m;
}

// A block-letter row read back from the screen as alternating runs, squares
// first: each number counts squares (two columns) or blanks (one column).
std::vector<int> runs_on_screen(const platform::TestMachine& m, int row) {
  const std::string square = sj("■");
  std::vector<int> runs;
  bool in_squares = false;
  for (int column = 6; column <= 75;) {
    const platform::Cell& cell = m.screen.cell(row, column);
    bool is_square = false;
    // A square fills a lead cell and the cell after it. Both bytes are compared, so another
    // double-width character is reported and not counted as a square.
    if (cell.kind == platform::Cell::LEAD &&
        std::string{static_cast<char>(cell.byte), static_cast<char>(cell.trail)} == square) {
      is_square = true;
    } else if (cell.kind != platform::Cell::SINGLE || cell.byte != ' ') {
      ADD_FAILURE() << "row " << row << " column " << column << " is neither ■ nor a blank";
      return runs;
    }
    // A new run opens at the first cell and at each change between square and blank. Even indexes
    // therefore hold squares, provided the row starts with one.
    if (runs.empty() || is_square != in_squares) runs.push_back(0);
    if (runs.size() == 1 && !is_square) ADD_FAILURE() << "row " << row << " starts with a blank";
    in_squares = is_square;
    ++runs.back();
    // Stepping two columns past a square keeps the loop from landing on its trailing half.
    column += is_square ? 2 : 1;
  }
  return runs;
}

TEST(TitleScreen, BlockLettersMatchTheirRunsRowByRow) {
  // Each row must fill columns 6 to 75. The first has 23 squares and 24 blanks: 2 * 23 + 24 = 70
  // columns.
  const std::vector<int> runs[] = {
      {3, 2, 2, 2, 3, 2, 3, 2, 1, 2, 1, 1, 1, 4, 1, 1, 4, 1, 1, 2, 1, 1, 1, 4, 1},
      {1, 3, 1, 2, 1, 2, 1, 4, 1, 1, 1, 3, 1, 1, 1, 2, 1, 2, 1, 2, 1, 5, 1, 4, 1, 2, 1, 1, 4},
      {1, 3, 1, 2, 1, 2, 1, 4, 1, 1, 1, 3, 1, 1, 1, 2, 1, 3, 2, 6, 1, 4, 1, 2, 1, 1, 1, 1, 1, 1, 1},
      {3, 3, 1, 2, 1, 4, 1, 1, 3, 2, 3, 4, 1, 7, 1, 4, 3, 1, 1, 4, 1},
      {1, 3, 1, 2, 1, 2, 1, 4, 1, 1, 1, 1, 1, 3, 1, 2, 1, 4, 1, 7, 1, 4, 1, 2, 1, 1, 1, 4, 1},
      {1, 3, 1, 2, 1, 2, 1, 4, 1, 1, 1, 2, 1, 2, 1, 2, 1, 4, 1, 7, 1, 4, 1, 2, 1, 1, 1, 4, 1},
      {3, 2, 2, 2, 3, 2, 1, 3, 1, 1, 1, 2, 1, 4, 1, 7, 1, 4, 1, 2, 1, 1, 1, 4, 1},
  };
  const auto m = title_in(DOT_16);
  for (int row = 5; row <= 11; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(runs_on_screen(*m, row), runs[row - 5]);
    EXPECT_EQ(m->screen.text(row, 1, 5), "     ");
    EXPECT_EQ(m->screen.text(row, 76, 80), "     ");
  }
  EXPECT_EQ(m->screen.text(5, 6, 75), "■■■  ■■  ■■■  ■■■  ■  ■ ■    ■ ■■■■ ■  ■ ■    ■");
  // Row 4 belongs to the banner, which scale 2 must not print.
  EXPECT_EQ(m->screen.text(4, 1, 80), std::string(80, ' '));
}

TEST(TitleScreen, FrameLettersOrBannerByGeometry) {
  struct Case {
    DotMode mode;
    bool frame;
    // Left, top, right and bottom in dots; empty where no frame is drawn.
    std::vector<int> outer;  // the first rectangle
    bool banner;
  };
  const Case cases[] = {
      {DOT_8, true, {12, 24, 309, 96}, true},
      {DOT_16, true, {24, 48, 613, 192}, false},
      {DOT_24, true, {36, 72, 917, 288}, false},
      {DOT_25, false, {}, false},
      {DOT_30, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto m = title_in(c.mode);
    if (c.frame) {
      const auto boxes = harness::drawings_of(*m, "box");
      ASSERT_EQ(boxes.size(), 5u);
      for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The left and top edges grow while the right and bottom shrink: in DOT_8 the last box is
        // 16, 28, 305, 92.
        const std::vector<int> inset{c.outer[0] + i, c.outer[1] + i, c.outer[2] - i,
                                     c.outer[3] - i};
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].values, inset);
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].colour, 2);
      }
      EXPECT_EQ(harness::drawings(*m).size(), 6u);  // the colour, then the boxes
    } else {
      EXPECT_TRUE(m->graphics.empty());
    }
    const std::string banner = "\x1b[4;7H\x1b[7m" + sj(" Ｂ Ｉ Ｏ Ｒ Ｈ Ｙ Ｔ Ｈ Ｍ ") + "\x1b[0m";
    EXPECT_EQ(m->output.find(banner) != std::string::npos, c.banner);
    if (c.banner) {
      // Nine double-width letters and ten blanks make 28 columns, 7 to 34, so column 35 must be
      // back to normal video.
      EXPECT_EQ(m->screen.text(4, 7, 34), " Ｂ Ｉ Ｏ Ｒ Ｈ Ｙ Ｔ Ｈ Ｍ ");
      EXPECT_TRUE(m->screen.cell(4, 7).attributes.reverse);
      EXPECT_TRUE(m->screen.cell(4, 34).attributes.reverse);
      EXPECT_FALSE(m->screen.cell(4, 35).attributes.reverse);
    }
    for (int row = 5; row <= 11; ++row) {
      EXPECT_EQ(m->screen.text(row, 6, 6) == "■", !c.banner) << row;
    }
    EXPECT_EQ(m->screen.text(23, 58, 75), "ｵﾌﾟｼｮﾝ => 24 25 30");
    EXPECT_EQ(m->screen.text(1, 58, 63), "v 1.24");
    // The title is written over the chart already on the screen, so it must send no clear-screen
    // sequence and must not wait.
    EXPECT_EQ(m->output.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(m->waits, 0);
  }
}

}  // namespace
