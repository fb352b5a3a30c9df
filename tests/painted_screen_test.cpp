// A painted screen on a white terminal, frame by frame in each display: every
// cell of the program's black of its own, the picture where the screen image
// has it (a reversed cell over lit dots covers them in kitty too), and an end
// that leaves the terminal's own colours for what comes below.
#include <gtest/gtest.h>

#include <string>

#include "harness/graphics_terminal.h"
#include "harness/session.h"
#include "platform/image/screen_image.h"
#include "platform/terminal/terminal_renderer.h"

namespace {

using platform::PictureKind;

constexpr platform::DotGeometry CELL{8, 16};
constexpr platform::Rgb WHITE{255, 255, 255};

struct Painted {
  platform::GlyphTable glyphs{platform::AmbiguousWidth::WIDE};
  platform::TerminalRenderer renderer{glyphs};
  platform::ScreenModel screen;
  platform::GraphicsPlane plane;
  harness::GraphicsTerminal terminal{CELL, WHITE};

  explicit Painted(PictureKind kind) {
    plane.resize(80 * CELL.cell_width, 25 * CELL.cell_height);
    for (int y = 16; y < 6 * 16; ++y) {
      for (int x = 0; x < 320; ++x) plane.set(x, y, static_cast<std::uint8_t>(1 + x / 8 % 15));
    }
    renderer.set_cell_geometry(CELL);
    renderer.set_display_mode({.kind = kind,
                               .cell = platform::PixelSize{CELL.cell_width, CELL.cell_height},
                               .background = platform::Rgb{},
                               .painted = true});
    renderer.repaint(25, 80);
    screen.feed("\x1b[2J\x1b[1v");
  }
  void show(std::string_view utf8, bool final = false) {
    screen.feed(harness::sj(utf8));
    std::string out;
    renderer.frame(screen, plane, final, out);
    terminal.feed(out);
  }
};

TEST(PaintedScreen, EveryCellBlackOfItsOwnAndThePictureWhereTheScreenHasIt) {
  struct Frame {
    const char* what;
    const char* utf8;
  };
  const Frame frames[] = {
      {"text, reversed text and a reversed blank over lit dots",
       "\x1b[3;5H\x1b[7m反転 \x1b[0m\x1b[4;5HAB\x1b[5;2H\x1b[36m青\x1b[0m\x1b[24;70Hend"},
      {"the reversed cells move, the text goes",
       "\x1b[3;5H     \x1b[4;1H\x1b[7mXY\x1b[0m\x1b[5;2H  \x1b[24;70H   "},
  };
  const std::pair<const char*, PictureKind> displays[] = {{"braille", PictureKind::BRAILLE},
                                                          {"kitty", PictureKind::KITTY},
                                                          {"sixel", PictureKind::SIXEL}};
  for (const auto& [name, kind] : displays) {
    SCOPED_TRACE(name);
    Painted p(kind);
    for (const Frame& frame : frames) {
      SCOPED_TRACE(frame.what);
      p.show(frame.utf8);
      ASSERT_TRUE(p.terminal.faults().empty()) << p.terminal.faults().front();
      for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
        for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
          ASSERT_TRUE(p.terminal.painted(row, column)) << row << "," << column;
        }
      }
      if (kind != PictureKind::KITTY) continue;
      platform::ScreenImager imager;
      const platform::ImageResult expected =
          imager.compose(p.screen, p.plane, platform::ImageStyle::SCREEN);
      const platform::ImageResult shown = p.terminal.image();
      ASSERT_TRUE(expected.ok() && shown.ok());
      EXPECT_TRUE(shown.image.pixels == expected.image.pixels);
    }
  }
}

// The end: the prompt's line is the one below the last text, as on a screen
// that is not painted; the blanks from there on are erased in the terminal's
// own colours, and every row above stays as the program painted it (a line
// below all 25 rows would scroll the first one away).
TEST(PaintedScreen, EndPutsThePromptBelowTheLastTextAndKeepsTheRowsAbove) {
  struct Case {
    const char* what;
    const char* utf8;
    int prompt;  // the prompt's row
  };
  const Case cases[] = {
      {"^C after the key guide", "\x1b[1;3Hheader\x1b[24;2H[→ ]..解説 ^C", 25},
      {"the farewell, the cursor on the line below row 22",
       "\x1b[2J\x1b[10;25Hまたね\x1b[22;1H\r\n", 23},
      {"the cursor amid the text", "\x1b[10;5Habc\x1b[20;1Hlast\x1b[10;8H", 21},
  };
  for (const PictureKind kind : {PictureKind::BRAILLE, PictureKind::KITTY, PictureKind::SIXEL}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Painted p(kind);
      p.show(c.utf8, true);
      p.terminal.feed(p.renderer.restore_sequence());
      EXPECT_TRUE(p.terminal.default_rendition());
      ASSERT_EQ(p.terminal.cursor_row(), c.prompt);
      for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
        for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
          ASSERT_EQ(p.terminal.painted(row, column), row < c.prompt) << row << "," << column;
        }
      }
      EXPECT_TRUE(p.terminal.faults().empty()) << p.terminal.faults().front();
    }
  }
}

}  // namespace
