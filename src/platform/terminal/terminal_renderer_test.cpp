#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "harness/graphics_terminal.h"
#include "platform/cp932.h"

namespace platform {
namespace {

using harness::GraphicsTerminal;

// The screen takes program bytes in code page 932, where a character such as "年" is two bytes and
// fills two columns; the literals here are UTF-8.
std::string sj(std::string_view utf8) {
  return utf8_to_cp932(utf8);
}

// What the terminal would not take or would show otherwise, then what a
// text screen is not sent: line feeds that would scroll it, bells, picture
// and other string commands. One line each.
std::string faults(const GraphicsTerminal& t) {
  std::string all;
  for (const std::string& f : t.faults()) all += f + "\n";
  if (t.scrolls() != 0) all += std::to_string(t.scrolls()) + " line feeds on the last row\n";
  if (t.bells() != 0) all += std::to_string(t.bells()) + " bells\n";
  if (t.string_commands() != 0) all += std::to_string(t.string_commands()) + " string commands\n";
  return all;
}

// Braille has 2 by 4 dots, so in a cell of this size each dot stands for 4 by 4 pixels.
constexpr DotGeometry CELL{8, 16};

struct Display {
  GlyphTable glyphs;
  TerminalRenderer renderer{glyphs};
  ScreenModel screen;
  GraphicsPlane plane;
  GraphicsTerminal terminal;
  std::string last;

  Display(AmbiguousWidth width, bool terminal_wide = false, int rows = 25, int columns = 80,
          DotGeometry cell = CELL)
      : glyphs(width), terminal(cell, {}, std::nullopt, {rows, columns, terminal_wide}) {
    plane.resize(80 * cell.cell_width, 25 * cell.cell_height);
    renderer.set_cell_geometry(cell);
    renderer.repaint(rows, columns);
  }
  // One frame after writing these program bytes.
  const std::string& show(std::string_view bytes = "", bool final = false) {
    screen.feed(bytes);
    last.clear();
    renderer.frame(screen, plane, final, last);
    terminal.feed(last);
    return last;
  }
};

TEST(TerminalRenderer, ComposesTextOverThePlane) {
  Display d(AmbiguousWidth::NARROW);
  d.plane.set(0, 0, 2);            // under "A": hidden by the text
  d.plane.set(8 * 2, 0, 2);        // under the blank at column 3: red
  d.plane.set(8 * 5 + 7, 15, 11);  // under the full-width space's second half
  d.plane.set(8 * 6, 0, 5);        // under a reversed blank: hidden
  d.show("\x1b[2JAB" + sj(" x　") + "\x1b[7m \x1b[0m\x1b[36m" + sj("年") + "\x1b[1v");
  const GraphicsTerminal& t = d.terminal;
  EXPECT_EQ(t.row_text(1).substr(0, 16), "AB⠁x ⢀ 年  ");
  EXPECT_EQ(t.cell(1, 3).foreground, 31);
  EXPECT_EQ(t.cell(1, 6).foreground, 95);
  EXPECT_TRUE(t.cell(1, 7).reverse);
  EXPECT_EQ(t.cell(1, 8).foreground, 36);
  EXPECT_EQ(t.cell(1, 8).text, "年");
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_FALSE(t.wrapping());
  EXPECT_EQ(faults(t), "");
}

TEST(TerminalRenderer, AmbiguousWidthCharactersKeepTheRowInPlace) {
  const std::string row = sj("■■ ■★→x◇y");
  struct Case {
    const char* what;
    AmbiguousWidth width;
    bool terminal_wide;
    std::string shown;
  };
  const Case cases[] = {
      {"narrow", AmbiguousWidth::NARROW, false, "████ ██★ → x◇ y"},
      {"wide", AmbiguousWidth::WIDE, true, "■■ ■★→x◇y"},
      {"unknown, drawn narrow", AmbiguousWidth::UNKNOWN, false, "■ ■  ■ ★ → x◇ y"},
      {"unknown, drawn wide", AmbiguousWidth::UNKNOWN, true, "■■ ■★→x◇y"},
  };
  for (const Case& c : cases) {
    Display d(c.width, c.terminal_wide);
    d.show("\x1b[2J\x1b[3;5H" + row);
    EXPECT_EQ(d.terminal.row_text(3).substr(0, 4 + c.shown.size()), "    " + c.shown) << c.what;
    // "x" and "y" in their own columns, 16 and 19, whatever the width
    EXPECT_EQ(d.terminal.cell(3, 16).text, "x") << c.what;
    EXPECT_EQ(d.terminal.cell(3, 19).text, "y") << c.what;
    EXPECT_EQ(faults(d.terminal), "") << c.what;
  }
}

TEST(TerminalRenderer, SendsOnlyWhatChanged) {
  Display d(AmbiguousWidth::NARROW);
  // The cursor is switched off, so a frame does not end with a move back to the program's
  // position. The terminal's cursor stays after the last cell written, here column 18, and the
  // expected moves below start from there.
  d.show("\x1b[2J\x1b[1v\x1b[5;10Habcdefgh");
  EXPECT_EQ(d.show(), "");                                     // nothing new
  EXPECT_EQ(d.show("\x1b[5;10Habc"), "");                      // the same text again
  EXPECT_EQ(d.show("\x1b[5;12HX"), "\x1b[6DX");                // back along the row
  // From column 13 back to 10, three backspaces are shorter than the four bytes of "\x1b[3D". From
  // 11 to 14, the three bytes "bXd" are again shorter than a move.
  EXPECT_EQ(d.show("\x1b[5;10HY\x1b[5;14HZ"), "\b\b\bYbXdZ");  // a short gap is rewritten
  // Now the gap from column 11 to 17 is six bytes of text, so the four bytes of "\x1b[6C" win.
  EXPECT_EQ(d.show("\x1b[5;10Hy\x1b[5;17Hz"), "\x1b[5Dy\x1b[6Cz");
  EXPECT_EQ(d.show("\x1b[36m\x1b[5;10Hq\x1b[0m"), "\x1b[8D\x1b[36mq");
  // With the cursor on, each frame that sends something ends at the program's position.
  EXPECT_EQ(d.show("\x1b[9;1H\x1b[0v"), "\x1b[9H\x1b[?25h");
  d.plane.set(0, 0, 4);
  EXPECT_EQ(d.show(), "\x1b[H\x1b[32m⠁\x1b[9H");
}

// Block letters drawn narrow are full blocks, which smear into the cells
// beside them: when a block goes, those cells are written again.
TEST(TerminalRenderer, BlocksThatGoLeaveNoSmear) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    bool plane = false;  // lit dots under row 6
  };
  const Case cases[] = {
      {"blocks go blank", "\x1b[6;10H" + sj("■■"), "\x1b[6;10H" + sj("　　")},
      {"one block of two goes", "\x1b[6;10H" + sj("■■"), "\x1b[6;12H  "},
      {"a block becomes text", "\x1b[6;10H" + sj("■"), "\x1b[6;10Hab"},
      {"at the ends of the row", "\x1b[6;1H" + sj("■") + "\x1b[6;79H" + sj("■"),
       "\x1b[6;1H  \x1b[6;79H  "},
      {"beside double-byte text", "\x1b[6;8H" + sj("年■年"), "\x1b[6;10H  "},
      {"over the plane", "\x1b[6;10H" + sj("■"), "\x1b[6;10H  ", true},
      {"the screen cleared", "\x1b[6;10H" + sj("■■") + "\x1b[7;10H" + sj("■"), "\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display d(AmbiguousWidth::NARROW);
    if (c.plane) {
      for (int x = 0; x < 80 * 8; ++x) d.plane.set(x, 5 * 16, 3);
    }
    d.show("\x1b[2J\x1b[1v");
    d.show(c.before);
    EXPECT_EQ(d.terminal.stale_smears(), 0);
    d.show(c.after);
    EXPECT_EQ(d.terminal.stale_smears(), 0);
    EXPECT_EQ(faults(d.terminal), "");
    Display whole(AmbiguousWidth::NARROW);
    whole.screen = d.screen;
    whole.plane = d.plane;
    whole.show();
    EXPECT_EQ(d.terminal.difference(whole.terminal), "");
  }
}

TEST(TerminalRenderer, SmallTerminalShowsWhatFits) {
  Display d(AmbiguousWidth::NARROW, false, 10, 40);
  d.show("\x1b[2J\x1b[1;35H" + sj("あいうえお") + "\x1b[12;1Hbelow\x1b[10;38HABCDE");
  EXPECT_EQ(d.terminal.row_text(1), std::string(34, ' ') + "あいう");
  EXPECT_EQ(d.terminal.row_text(10).substr(37), "ABC");
  EXPECT_EQ(d.terminal.cursor_row(), 10);
  EXPECT_EQ(d.terminal.cursor_column(), 40);
  EXPECT_EQ(faults(d.terminal), "");
}

TEST(TerminalRenderer, FinalFrameLeavesTheCursorWhereTheProgramDid) {
  Display d(AmbiguousWidth::NARROW);
  d.show("\x1b[2J\x1b[1v\x1b[10;25Hbye\x1b[22;1H\r\n");
  d.show("", true);
  EXPECT_EQ(d.terminal.cursor_row(), 23);
  EXPECT_EQ(d.terminal.cursor_column(), 1);
  EXPECT_EQ(d.renderer.restore_sequence(), "\x1b[0m\x1b[23H\x1b[?25h\x1b[?7h\x1b[J");
}

// Whatever the program leaves, the end puts the cursor at the start of a line
// below all it shows, for the shell's prompt, on cells in the terminal's own
// colours.
TEST(TerminalRenderer, EndLeavesTheCursorOnALineBelowTheProgramsText) {
  struct Case {
    const char* what;
    std::string program;
    int row;                   // where the prompt starts
    std::string earlier = "";  // a frame before
  };
  const Case cases[] = {
      {"^C after the key guide", "\x1b[24;1H" + sj("[→ ]..解説 ") + "^C", 25},
      {"the cursor amid the text", "\x1b[10;5Habc\x1b[20;1Hlast\x1b[10;8H", 21},
      {"at column 1 of the last text row", "\x1b[12;1Hlast\r", 13},
      {"a reversed blank last", "\x1b[5;1Hx\x1b[7m\x1b[18;3H \x1b[0m\x1b[6;1H", 19},
      {"below the text already", "\x1b[10;25Hbye\x1b[22;1H\r\n", 23},
      {"the farewell in colour over blanked text", "\x1b[2J\x1b[10;25Hbye\x1b[22;1H\r\n", 23,
       "\x1b[23;1Habc\x1b[24;1Hdef\x1b[36m\x1b[10;25Hxyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display d(AmbiguousWidth::NARROW);
    d.show("\x1b[2J\x1b[1v" + c.earlier);
    d.show(c.program);
    d.show("", true);
    d.terminal.feed(d.renderer.restore_sequence());
    EXPECT_EQ(d.terminal.cursor_row(), c.row);
    EXPECT_EQ(d.terminal.cursor_column(), 1);
    EXPECT_TRUE(d.terminal.cursor_visible());
    EXPECT_EQ(faults(d.terminal), "");
    for (int row = c.row; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(d.terminal.cell(row, column).pen, 0) << row << "," << column;
      }
    }
  }
}

// Random screens drawn frame by frame look the same as each drawn at once.
TEST(TerminalRenderer, DifferencesAddUpToTheWholeScreen) {
  const std::vector<std::string> pieces = {"a",       "xyz",      " ",        "   ",    sj("年月"),
                                           sj("■■"),  sj("★ ◇"),  sj("ｱｲ"),   sj("　"), "\x1b[7m",
                                           "\x1b[0m", "\x1b[33m", "\x1b[36m", "\b",     "\r\n",
                                           "\x1b[0v", "\x1b[1v"};
  for (const AmbiguousWidth width :
       {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE, AmbiguousWidth::UNKNOWN}) {
    const bool wide = width == AmbiguousWidth::WIDE;
    std::mt19937 random(7);
    const DotGeometry small_cell{2, 4};  // one pixel a braille dot: keeps the test quick
    Display step(width, wide, 25, 80, small_cell);
    Display whole(width, wide, 25, 80, small_cell);  // repainted from scratch each round
    step.show("\x1b[2J");
    for (int round = 0; round < 60; ++round) {
      std::string bytes;
      for (int k = 0; k < 6; ++k) {
        bytes += "\x1b[" + std::to_string(random() % 26) + ";" + std::to_string(random() % 82) +
                 "H" + pieces[random() % pieces.size()];
      }
      if (random() % 40 == 0) bytes += "\x1b[2J";
      for (int k = 0; k < 20; ++k) {
        step.plane.set(static_cast<int>(random() % 160), static_cast<int>(random() % 100),
                       static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 16));
      }
      step.show(bytes);
      whole.renderer.repaint(25, 80);
      whole.screen = step.screen;
      whole.plane = step.plane;
      whole.show();
      ASSERT_EQ(step.terminal.difference(whole.terminal), "") << "round " << round;
      ASSERT_EQ(faults(step.terminal), "");
      ASSERT_EQ(step.terminal.stale_smears(), 0) << "round " << round;
      ASSERT_EQ(step.terminal.cursor_visible(), step.screen.cursor_visible());
    }
  }
}

}  // namespace
}  // namespace platform
