// The renderer's frames on picture displays, as properties of their bytes.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "platform/cp932.h"
#include "platform/terminal/terminal_renderer.h"

namespace platform {
namespace {

constexpr DotGeometry CELL{8, 16};
// Cells a whole number of six-pixel bands high: each picture is the rows
// that need it.
constexpr PixelSize PIXELS{10, 18};
// The start of a command that sends and shows an image. Tests that search for the shorter "\x1b_G"
// mean any kitty command, deletions included.
constexpr std::string_view KITTY_PICTURE = "\x1b_Ga=T";

DisplayMode kitty() {
  return {.kind = PictureKind::KITTY};
}
DisplayMode sixel(PixelSize pixels = PIXELS) {
  return {.kind = PictureKind::SIXEL, .cell = pixels, .background = Rgb{0, 0, 40}};
}

std::size_t count(std::string_view bytes, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(what); at != std::string_view::npos;
       at = bytes.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Braille patterns U+2800 to U+28FF are E2 A0 80 to E2 A3 BF in UTF-8, so the first two bytes take
// just these four values.
bool has_braille(std::string_view bytes) {
  return bytes.find("\xe2\xa0") != std::string_view::npos ||
         bytes.find("\xe2\xa1") != std::string_view::npos ||
         bytes.find("\xe2\xa2") != std::string_view::npos ||
         bytes.find("\xe2\xa3") != std::string_view::npos;
}

// A sixel picture of a frame: the cell rows it covers from its first.
struct Band {
  int first_row;
  int rows;
  bool operator==(const Band&) const = default;
};

std::vector<Band> sixel_bands(const std::string& bytes, PixelSize pixels = PIXELS) {
  static const std::regex picture("\x1b\\[(\\d*)H\x1bP[0-9;]*q\"1;1;(\\d+);(\\d+)");
  std::vector<Band> bands;
  for (std::sregex_iterator i(bytes.begin(), bytes.end(), picture), end; i != end; ++i) {
    const std::string row = (*i)[1];
    EXPECT_EQ(std::stoi((*i)[2]), 80 * pixels.width);
    const int height = std::stoi((*i)[3]);
    EXPECT_EQ(height % pixels.height, 0);
    bands.push_back({row.empty() ? 1 : std::stoi(row), height / pixels.height});
  }
  EXPECT_EQ(bands.size(), count(bytes, "\x1bP"));
  return bands;
}

// What follows the last picture of a frame.
std::string after_pictures(const std::string& bytes) {
  const std::size_t end = bytes.rfind("\x1b\\");
  return end == std::string::npos ? bytes : bytes.substr(end + 2);
}

struct Frames {
  GlyphTable glyphs{AmbiguousWidth::NARROW};
  TerminalRenderer renderer{glyphs};
  ScreenModel screen;
  GraphicsPlane plane;
  std::string last;

  explicit Frames(const DisplayMode& display, int rows = 25, int columns = 80) {
    plane.resize(80 * CELL.cell_width, 25 * CELL.cell_height);
    renderer.set_cell_geometry(CELL);
    renderer.set_display_mode(display);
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
  // The picture ends with the last cell row that holds lit dots.
  EXPECT_NE(first.find(",c=80,r=3,z=-1073741825,m="), std::string::npos);
  EXPECT_FALSE(has_braille(first)) << "blank cells are blanks, the picture under them";
  EXPECT_EQ(first.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");

  // Only text changed, so there is neither an image command nor the synchronized-output pair that
  // wraps a frame with a picture.
  const std::string page = f.show("\x1b[20;1Hnext page");
  EXPECT_EQ(count(page, "\x1b_G"), 0U);
  EXPECT_EQ(count(page, "2026"), 0U);

  f.plane.set(0, 0, 0);  // unchanged
  f.light(2, 1, 1);
  f.light(2, 1, 14);  // changed and back: the same dots
  // What counts is the dots as they stand when the frame is drawn, not the writes made since the
  // last one.
  EXPECT_EQ(count(f.show(), "\x1b_G"), 0U);

  f.light(5, 5, 2);
  EXPECT_EQ(count(f.show(), KITTY_PICTURE), 1U);

  // The repaint clears the terminal and the picture with it, so the same dots must be sent again,
  // after the clear.
  f.renderer.repaint(25, 80);
  const std::string repainted = f.show();
  EXPECT_EQ(repainted.find("\x1b[2J") < repainted.find(KITTY_PICTURE), true);

  // With no dot left lit there is nothing to send, but the image still on the terminal has to be
  // deleted, once.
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
  // Of the 12 lit rows only 10 fit: 40 columns of 8 dots and 10 rows of 16 dots give the source
  // rectangle of 320 x 160.
  EXPECT_NE(f.show().find(",c=40,r=10,x=0,y=0,w=320,h=160,z="), std::string::npos);
}

// A terminal of one row shows braille in every display: a sixel picture on
// its only row would scroll, and a kitty picture there would stand alone.
// Given rows again, the display shows its pictures.
TEST(KittyFrames, OneRowShowsBrailleAsEveryDisplayDoes) {
  for (const auto& [rows, columns] : {std::pair{1, 1}, std::pair{1, 80}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    std::vector<std::string> frames;
    for (const DisplayMode& display : {DisplayMode{}, kitty(), sixel()}) {
      Frames f(display, rows, columns);
      f.light_rows(1, 3);
      frames.push_back(f.show("\x1b[1;3Htext"));
      f.renderer.repaint(25, 80);
      const std::string resized = f.show();
      EXPECT_EQ(display.kind == PictureKind::BRAILLE, has_braille(resized));
    }
    EXPECT_TRUE(has_braille(frames[0]));
    EXPECT_EQ(frames[1], frames[0]) << "kitty";
    EXPECT_EQ(frames[2], frames[0]) << "sixel";
  }
}

TEST(KittyFrames, EveryEndDeletesTheImageAfterEndingACutCommand) {
  Frames k(kitty());
  EXPECT_EQ(k.renderer.restore_sequence().substr(0, 2), "\x1b\\");
  EXPECT_NE(k.renderer.restore_sequence().find("\x1b_Ga=d,d=I,i="), std::string::npos);
  Frames s(sixel());
  EXPECT_EQ(s.renderer.restore_sequence().substr(0, 2), "\x1b\\");
  EXPECT_EQ(s.renderer.restore_sequence().find("\x1b_G"), std::string::npos);
  Frames b(DisplayMode{});
  EXPECT_EQ(b.renderer.restore_sequence().find("\x1b\\"), std::string::npos);
}

// With 25 rows and rows 20 to 25 lit, the picture covers rows 20 to 24, which is {20, 5}, and row
// 25 is shown in braille. With 10 rows, lit rows 8 to 14 leave {8, 2} and braille in row 10.
TEST(SixelFrames, PicturesCoverTheLitRowsButNeverTheLastRow) {
  struct Case {
    const char* what;
    int rows;
    int lit_first, lit_last;
    std::vector<Band> bands;
  };
  const Case cases[] = {
      {"rows 3 to 5", 25, 3, 5, {{3, 3}}},
      {"down to the last row", 25, 20, 25, {{20, 5}}},
      {"a short terminal", 10, 8, 14, {{8, 2}}},
  };
  for (const Case& c : cases) {
    Frames f(sixel(), c.rows);
    f.light_rows(c.lit_first, c.lit_last);
    const std::string frame = f.show();
    EXPECT_EQ(sixel_bands(frame), c.bands) << c.what;
    EXPECT_EQ(has_braille(frame), c.lit_last >= c.rows) << c.what << ": the last row in braille";
  }
}

// A picture ends where a cell row ends, its six-pixel bands whole: Konsole
// resets the cells a band reaches into. The rows below join the picture until
// they do; where the last row stops them, the row reached into is written
// again.
TEST(SixelFrames, PicturesAreWholeCellsAndWholeBands) {
  struct Case {
    const char* what;
    int height;  // of a cell
    int rows;
    int lit_first, lit_last;
    std::vector<Band> bands;
  };
  const Case cases[] = {
      {"Konsole's 17 pixels: six rows at a time", 17, 25, 2, 15, {{2, 18}}},
      {"16 pixels: three rows at a time", 16, 25, 2, 15, {{2, 15}}},
      {"xterm's 13 pixels", 13, 25, 1, 1, {{1, 6}}},
      {"18 pixels: any rows", 18, 25, 2, 15, {{2, 14}}},
      {"stopped by the last row", 17, 10, 7, 8, {{7, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelSize pixels{10, c.height};
    Frames f(sixel(pixels), c.rows);
    f.show("\x1b[" + std::to_string(c.rows) + ";1Hend");
    f.light_rows(c.lit_first, c.lit_last);
    const std::string frame = f.show();
    EXPECT_EQ(sixel_bands(frame, pixels), c.bands);
    const Band& band = c.bands.front();
    const bool whole = band.rows * c.height % 6 == 0;
    EXPECT_EQ(whole, band.first_row + band.rows < c.rows);
    EXPECT_EQ(after_pictures(frame).find("end") != std::string::npos, !whole)
        << "the last row written again where the picture reaches into it";
  }
}

TEST(SixelFrames, TextOverThePictureCrossesBlankCellsWithMoves) {
  Frames f(sixel());
  f.light_rows(3, 3);
  // The screen is fed CP932 while the frame comes out as UTF-8, so the later search for the same
  // character works on the source text as it stands.
  const std::string frame = f.show("\x1b[3;1HA B  C\x1b[10;1H" + utf8_to_cp932("年 月"));
  EXPECT_EQ(sixel_bands(frame), (std::vector<Band>{{3, 1}}));
  const std::string text = after_pictures(frame);
  EXPECT_NE(text.find("A"), std::string::npos);
  EXPECT_NE(text.find("C"), std::string::npos);
  // The gap in row 10, off the picture, may be written; row 3's may not.
  const std::string row3 = text.substr(0, text.find("年"));
  EXPECT_EQ(row3.find(' '), std::string::npos) << row3;
}

TEST(SixelFrames, TextTurningBlankOverLitDotsSendsItsBandAgain) {
  Frames f(sixel());
  f.light_rows(3, 4);
  f.light(8, 1, 3);  // row 8: lit under "A" only
  f.show("\x1b[3;1Hchart\x1b[8;1HAB\x1b[12;1Hlabel");

  // Blanking the "h" uncovers a lit dot that a space would erase. The band of row 3 is sent
  // instead, and since it overwrites the row, "c" and "art" are written again with a move over the
  // gap.
  const std::string over_lit = f.show("\x1b[3;2H ");
  EXPECT_EQ(sixel_bands(over_lit), (std::vector<Band>{{3, 1}}));
  EXPECT_EQ(over_lit.find(' '), std::string::npos);
  EXPECT_EQ(after_pictures(over_lit).substr(0, 11), "\x1b[3Hc\x1b[Cart") << "row 3's text again";

  // Column 2 of row 8 has no lit dot beneath it, so no band is needed, although the row has a
  // picture.
  EXPECT_EQ(sixel_bands(f.show("\x1b[8;2H ")), (std::vector<Band>{})) << "B over unlit dots";
  EXPECT_EQ(sixel_bands(f.show("\x1b[8;1H ")), (std::vector<Band>{{8, 1}}));
  // Row 12 has no lit dots at all, so plain spaces may blank the label.
  const std::string unlit = f.show("\x1b[12;1H     ");
  EXPECT_EQ(count(unlit, "\x1bP"), 0U);
  EXPECT_NE(unlit.find(' '), std::string::npos);
}

// A block that goes has its neighbours written again (a full block smears
// into them); over a picture that is its band again, never spaces.
TEST(SixelFrames, ABlockThatGoesSendsTheBandUnderItsNeighbours) {
  struct Case {
    const char* what;
    std::vector<int> lit_columns;  // of row 6
  };
  const Case cases[] = {
      {"the whole row lit", {}},
      {"only the neighbours lit", {9, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frames f(sixel());
    if (c.lit_columns.empty()) f.light_rows(6, 6);
    for (int column : c.lit_columns) f.light(6, column, 14);
    f.show("\x1b[6;10H" + utf8_to_cp932("■"));
    const std::string gone = f.show("\x1b[6;10H  ");
    EXPECT_EQ(sixel_bands(gone), (std::vector<Band>{{6, 1}}));
    EXPECT_EQ(after_pictures(gone).find(' '), std::string::npos) << after_pictures(gone);
  }
}

TEST(SixelFrames, OnlyChangedBandsAreSentAgain) {
  Frames f(sixel());
  f.light_rows(3, 6);
  f.show("\x1b[4;1Hlabel");
  EXPECT_EQ(sixel_bands(f.show("\x1b[20;1Hpage 2")), (std::vector<Band>{})) << "a page key";
  // Changes in two adjoining rows go out as one band of two rows, not as two pictures.
  f.light(4, 10, 2);
  f.light(5, 10, 2);
  const std::string changed = f.show();
  EXPECT_EQ(sixel_bands(changed), (std::vector<Band>{{4, 2}}));
  // The cursor is unknown after a picture: the text goes by an absolute move.
  EXPECT_EQ(after_pictures(changed).substr(0, 6), "\x1b[4Hla");
  // A row whose dots have all gone out must be sent once more, or the old dots would stay on the
  // terminal. After the repaint only rows 3 to 5 are lit.
  for (int column = 1; column <= 80; ++column) f.light(6, column, 0);
  EXPECT_EQ(sixel_bands(f.show()), (std::vector<Band>{{6, 1}})) << "the dots unlit again";
  f.renderer.repaint(25, 80);
  EXPECT_EQ(sixel_bands(f.show()), (std::vector<Band>{{3, 3}}));
}

TEST(SixelFrames, BrailleWithoutACellSizeOrBeyondTheLimit) {
  DisplayMode no_cell = sixel();
  no_cell.cell.reset();
  DisplayMode too_big = sixel();
  too_big.sixel_limit = PixelSize{640, 480};
  DisplayMode fits = sixel();
  fits.sixel_limit = PixelSize{800, 480};
  for (const auto& [display, pictures] :
       {std::pair{no_cell, false}, std::pair{too_big, false}, std::pair{fits, true}}) {
    Frames f(display);
    f.light_rows(3, 3);
    const std::string frame = f.show();
    EXPECT_EQ(count(frame, "\x1bP") == 1, pictures);
    EXPECT_EQ(has_braille(frame), !pictures);
  }
}

}  // namespace
}  // namespace platform
