/*
 * Checks the mapping from pixels to braille dots, the UTF-8 of the characters and the foreground
 * codes of the palette. Each geometry case lights a few pixels on a fresh plane and compares the
 * cell read back from it.
 */
#include "platform/terminal/displays/braille.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/graphics/palette.h"

namespace platform {
namespace {

// A pixel counted from 0 over the whole plane, unlike the 1-based cells in the cases.
struct Dot {
  int x, y;
  std::uint8_t colour;
};

// A plane of 2 x 2 cells of this geometry with the given dots lit.
GraphicsPlane fixture(DotGeometry g, const std::vector<Dot>& dots) {
  // Two cells each way give the cell under test neighbours, whose pixels must not leak into it.
  GraphicsPlane p;
  p.resize(2 * g.cell_width, 2 * g.cell_height);
  for (const Dot& d : dots) p.set(d.x, d.y, d.colour);
  return p;
}

TEST(Braille, DotsOfACell) {
  const DotGeometry g{8, 16};  // each braille dot covers 4 x 4 pixels
  struct Case {
    const char* what;
    std::vector<Dot> dots;
    int row, column;
    BrailleCell expected;
  };
  // In the last case both pixels lie on row 1; the one at x 1 is scanned before the one at x 6, so
  // colour 2 wins although it is listed second.
  const Case cases[] = {
      {"nothing lit", {}, 1, 1, {0, 0}},
      {"top left pixel", {{0, 0, 2}}, 1, 1, {0x01, 2}},
      {"any pixel of a dot's part", {{3, 3, 2}}, 1, 1, {0x01, 2}},
      {"right column, second row", {{4, 4, 5}}, 1, 1, {0x10, 5}},
      {"bottom row: dots 7 and 8", {{0, 15, 4}, {7, 12, 4}}, 1, 1, {0xC0, 4}},
      {"left column, rows 1 to 3", {{1, 0, 6}, {1, 5, 6}, {1, 9, 6}}, 1, 1, {0x07, 6}},
      {"every dot",
       {{0, 0, 7}, {4, 0, 7}, {0, 4, 7}, {4, 4, 7}, {0, 8, 7}, {4, 8, 7}, {0, 12, 7}, {4, 12, 7}},
       1,
       1,
       {0xFF, 7}},
      {"second cell of the row", {{8, 0, 2}, {15, 15, 2}}, 1, 2, {0x81, 2}},
      {"second row of cells", {{0, 16, 3}}, 2, 1, {0x01, 3}},
      {"neighbour's pixels do not count", {{8, 0, 2}, {0, 16, 2}}, 1, 1, {0, 0}},
      {"colour of the topmost lit pixel", {{7, 2, 4}, {0, 10, 2}}, 1, 1, {0x0C, 4}},
      {"topmost, then leftmost", {{6, 1, 5}, {1, 1, 2}}, 1, 1, {0x09, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(braille_cell(fixture(g, c.dots), g, c.row, c.column), c.expected) << c.what;
  }
}

TEST(Braille, CellHeightsThatDoNotDivideByFour) {
  const DotGeometry g{12, 25};  // rows of 7, 6, 6 and 6 pixels
  // The values of y sit on both sides of each boundary: 12 * 4 / 25 is 1 and 13 * 4 / 25 is 2.
  const std::pair<int, std::uint8_t> rows[] = {{6, 0x01},  {7, 0x02},  {12, 0x02}, {13, 0x04},
                                               {18, 0x04}, {19, 0x40}, {24, 0x40}};
  for (auto [y, bit] : rows) {
    EXPECT_EQ(braille_cell(fixture(g, {{5, y, 1}}), g, 1, 1).pattern, bit) << "y " << y;
  }
  // Column 6 is the first of the right half, since 6 * 2 / 12 is 1, while the 5 used above still
  // falls in the left.
  EXPECT_EQ(braille_cell(fixture(g, {{6, 0, 1}}), g, 1, 1).pattern, 0x08);
}

TEST(Braille, CharactersAndColours) {
  std::string s;
  append_braille(s, 0x00);
  append_braille(s, 0x01);
  append_braille(s, 0xFF);
  EXPECT_EQ(s, "⠀⠁⣿");
  // The palette and the terminal codes swap the blue and red bits, so index 1 gives 34 and index 4
  // gives 31; indices 8 to 15 add 60 to the code of the index 8 lower.
  const int expected[] = {30, 34, 31, 35, 32, 36, 33, 37, 90, 94, 91, 95, 92, 96, 93, 97};
  for (std::uint8_t c = 0; c < 16; ++c) EXPECT_EQ(palette_foreground(c), expected[c]) << int{c};
}

}  // namespace
}  // namespace platform
