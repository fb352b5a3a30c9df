// The renderer's frames on picture displays, as properties of their bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cp932.h"
#include "platform/terminal/terminal_renderer.h"

namespace platform {
namespace {

constexpr DotGeometry CELL{8, 16};
constexpr std::string_view KITTY_PICTURE = "\x1b_Ga=T";

PictureDisplay kitty() {
  return {.kind = PictureKind::KITTY};
}
std::size_t count(std::string_view bytes, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(what); at != std::string_view::npos;
       at = bytes.find(what, at + 1)) {
    ++n;
  }
  return n;
}

bool has_braille(std::string_view bytes) {
  return bytes.find("\xe2\xa0") != std::string_view::npos ||
         bytes.find("\xe2\xa1") != std::string_view::npos ||
         bytes.find("\xe2\xa2") != std::string_view::npos ||
         bytes.find("\xe2\xa3") != std::string_view::npos;
}

struct Frames {
  GlyphTable glyphs{AmbiguousWidth::NARROW};
  TerminalRenderer renderer{glyphs};
  ScreenModel screen;
  GraphicsPlane plane;
  std::string last;

  explicit Frames(const PictureDisplay& display, int rows = 25, int columns = 80) {
    plane.resize(80 * CELL.cell_width, 25 * CELL.cell_height);
    renderer.set_cell_geometry(CELL);
    renderer.set_picture_display(display);
    renderer.repaint(rows, columns);
    screen.feed("\x1b[2J\x1b[1v");
  }
  // Lights one dot in each cell of the rows.
  void light_rows(int first, int last_row, std::uint8_t colour = 14) {
    for (int row = first; row <= last_row; ++row) {
      for (int column = 1; column <= 80; ++column) light(row, column, colour);
    }
  }
  void light(int row, int column, std::uint8_t colour) {
    plane.set((column - 1) * CELL.cell_width + 3, (row - 1) * CELL.cell_height + 5, colour);
  }
  const std::string& show(std::string_view bytes = "") {
    screen.feed(bytes);
    last.clear();
    renderer.frame(screen, plane, false, last);
    return last;
  }
};

TEST(KittyFrames, PictureOnlyWhenThePlaneChangedOrAfterARepaint) {
  Frames f(kitty());
  f.light_rows(2, 3);
  std::string first = f.show("\x1b[2;1Htext over the plane");
  EXPECT_EQ(count(first, KITTY_PICTURE), 1U);
  EXPECT_NE(first.find("\x1b[H\x1b_Ga=T,f=100,t=d,q=2,C=1,i="), std::string::npos);
  EXPECT_NE(first.find(",c=80,r=25,z=-1073741825,m="), std::string::npos);
  EXPECT_FALSE(has_braille(first)) << "blank cells are blanks, the picture under them";
  EXPECT_EQ(first.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");

  const std::string page = f.show("\x1b[20;1Hnext page");
  EXPECT_EQ(count(page, "\x1b_G"), 0U);
  EXPECT_EQ(count(page, "2026"), 0U);

  f.plane.set(0, 0, 0);  // unchanged
  f.light(2, 1, 1);
  f.light(2, 1, 14);  // changed and back: the same dots
  EXPECT_EQ(count(f.show(), "\x1b_G"), 0U);

  f.light(5, 5, 2);
  EXPECT_EQ(count(f.show(), KITTY_PICTURE), 1U);

  f.renderer.repaint(25, 80);
  const std::string repainted = f.show();
  EXPECT_EQ(repainted.find("\x1b[2J") < repainted.find(KITTY_PICTURE), true);

  f.plane.clear();
  const std::string cleared = f.show();
  EXPECT_EQ(count(cleared, KITTY_PICTURE), 0U);
  EXPECT_EQ(count(cleared, "\x1b_Ga=d,d=I,i="), 1U);
  f.renderer.repaint(25, 80);
  EXPECT_EQ(count(f.show(), "\x1b_G"), 0U) << "an unlit plane needs no picture";
}

TEST(KittyFrames, SmallTerminalGetsThePartThatFits) {
  Frames f(kitty(), 10, 40);
  f.light_rows(1, 12);
  EXPECT_NE(f.show().find(",c=40,r=10,x=0,y=0,w=320,h=160,z="), std::string::npos);
}

TEST(KittyFrames, EveryEndDeletesTheImageAfterEndingACutCommand) {
  Frames k(kitty());
  EXPECT_EQ(k.renderer.restore_sequence().substr(0, 2), "\x1b\\");
  EXPECT_NE(k.renderer.restore_sequence().find("\x1b_Ga=d,d=I,i="), std::string::npos);
  Frames b(PictureDisplay{});
  EXPECT_EQ(b.renderer.restore_sequence().find("\x1b\\"), std::string::npos);
}

}  // namespace
}  // namespace platform
