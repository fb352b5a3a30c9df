#include "platform/terminal/displays/sixel_picture.h"

#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr Rgb BACKGROUND{30, 40, 50};

// A picture as libsixel's decoder reads it.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Decoded decode(const std::string& sixel) {
  unsigned char* indices = nullptr;
  unsigned char* palette = nullptr;
  Decoded d;
  int colours = 0;
  std::string bytes = sixel;
  const SIXELSTATUS status = sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &indices, &d.width,
                                              &d.height, &palette, &colours, nullptr);
  d.ok = SIXEL_SUCCEEDED(status);
  if (d.ok) {
    for (int i = 0; i < d.width * d.height; ++i) {
      const unsigned char* c = palette + 3 * indices[i];
      d.pixels.push_back({c[0], c[1], c[2]});
    }
  }
  free(indices);
  free(palette);
  return d;
}

// A plane of every colour in short runs and single dots, unlit in between.
GraphicsPlane pattern(DotGeometry cell) {
  GraphicsPlane p;
  p.resize(80 * cell.cell_width, 25 * cell.cell_height);
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      const int v = (x / 3 + 5 * (y / 2) + x * y) % 23;
      p.set(x, y, static_cast<std::uint8_t>(v < 16 ? v : 0));
    }
  }
  return p;
}

bool near(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
         std::abs(a.blue - b.blue) <= 2;
}

// Cells `pixels` over `cells` pixels each: where cell c begins, its exact
// place rounded to the nearest pixel.
struct Edges {
  int pixels = 0;
  int cells = 1;
  int operator()(int c) const { return (2 * c * pixels + cells) / (2 * cells); }
};

// The dots of `dots` a cell that pixel `p` shows: the one under its centre
// where its cell has as many pixels or more, else those whose centres fall on
// it.
std::vector<int> dots_of_pixel(int p, int dots, Edges edge) {
  int cell = 0;
  while (edge(cell + 1) <= p) ++cell;
  const int pixels = edge(cell + 1) - edge(cell);
  const int offset = p - edge(cell);
  if (pixels >= dots) return {cell * dots + (2 * offset + 1) * dots / (2 * pixels)};
  std::vector<int> out;
  for (int d = 0; d < dots; ++d) {
    if (static_cast<int>((d + 0.5) * pixels / dots) == offset) out.push_back(cell * dots + d);
  }
  return out;
}

TEST(SixelPicture, DecodesToThePlaneScaledToTheCells) {
  struct Case {
    int dot_mode;
    Edges width, height;
    int first_row, end_row;
  };
  const Case cases[] = {
      {2, {8}, {16}, 0, 25},  // one pixel per dot, the whole plane
      {2, {6}, {13}, 1, 16},  // xterm's fixed font: fewer pixels than dots
      {1, {10}, {20}, 0, 3},  // more pixels than dots
      {3, {7}, {15}, 4, 6},   // a height that is no whole number of bands
      {4, {12}, {25}, 24, 25},
      {5, {9}, {18}, 3, 5},
      {5, {14}, {30}, 1, 2},
      // xterm.js's cells at 14 and 12 px: 8.425 and 7.225 pixels wide, cells
      // of 8 and 9 pixels, of 7 and 8 (fewer than the dots, and as many)
      {2, {674, 80}, {17}, 1, 15},
      {2, {578, 80}, {14}, 0, 3},
      {3, {1235, 100}, {37, 2}, 2, 7},  // fractional in both
  };
  for (const Case& c : cases) {
    const DotGeometry cell = dot_geometry(c.dot_mode);
    SCOPED_TRACE(testing::Message()
                 << "dot mode " << c.dot_mode << ", cells of " << c.width.pixels << "/"
                 << c.width.cells << " x " << c.height.pixels << "/" << c.height.cells << ", rows "
                 << c.first_row << " to " << c.end_row);
    const GraphicsPlane plane = pattern(cell);
    const CellSize pixels{CellSpan(c.width.pixels, c.width.cells),
                          CellSpan(c.height.pixels, c.height.cells)};
    const Decoded d =
        decode(sixel_picture(plane, cell, pixels, c.first_row, c.end_row, BACKGROUND));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, c.width(80));
    ASSERT_EQ(d.height, c.height(c.end_row) - c.height(c.first_row));
    // Each pixel in the colour of one of its lit dots, or the background
    // where none is lit. Which colour wins is the reduction's own test.
    int wrong = 0;
    for (int y = 0; y < d.height && wrong < 5; ++y) {
      const std::vector<int> dot_ys =
          dots_of_pixel(c.height(c.first_row) + y, cell.cell_height, c.height);
      for (int x = 0; x < d.width && wrong < 5; ++x) {
        bool any_lit = false;
        bool matches = false;
        for (int dot_y : dot_ys) {
          for (int dot_x : dots_of_pixel(x, cell.cell_width, c.width)) {
            const std::uint8_t index = plane.at(dot_x, dot_y);
            if (index == 0) continue;
            any_lit = true;
            matches = matches || near(d.at(x, y), graphics_colour(ImageStyle::SCREEN, index));
          }
        }
        if (any_lit ? matches : near(d.at(x, y), BACKGROUND)) continue;
        ADD_FAILURE() << "pixel " << x << "," << y << " is none of its dots' colours";
        ++wrong;
      }
    }
  }
}

// The registers each band of a picture selects, and those it defines (a
// definition alone does not select its register in xterm).
struct Band {
  std::string selected;
  std::string defined;
};

std::vector<Band> bands_of(const std::string& sixel) {
  std::vector<Band> bands(1);
  const std::size_t body = sixel.find('#');
  for (std::size_t i = body; i < sixel.size(); ++i) {
    if (sixel[i] == '-') bands.emplace_back();
    if (sixel[i] != '#') continue;
    std::size_t end = i + 1;
    while (end < sixel.size() && sixel[end] >= '0' && sixel[end] <= '9') ++end;
    const std::string reg = sixel.substr(i + 1, end - i - 1) + " ";
    if (sixel[end] == ';') {
      bands.back().defined += reg;
    } else {
      bands.back().selected += reg;
    }
  }
  return bands;
}

TEST(SixelPicture, EachBandHoldsOnlyItsColoursAndEachRegisterIsDefinedOnce) {
  const DotGeometry cell{8, 6};  // one cell row is one band
  GraphicsPlane plane;
  plane.resize(80 * cell.cell_width, 25 * cell.cell_height);
  plane.set(5, 0, 2);
  for (int x = 0; x < 640; ++x) plane.set(x, 13, 2);
  plane.set(639, 17, 9);
  const std::string sixel = sixel_picture(plane, cell, {8, 6}, 0, 3, BACKGROUND);

  EXPECT_EQ(sixel.rfind("\x1bP0;0;0q\"1;1;640;18#", 0), 0U) << sixel;
  ASSERT_GE(sixel.size(), 3U);
  EXPECT_EQ(sixel.substr(sixel.size() - 3), "_\x1b\\") << "ends with the last dot, no '-'";
  EXPECT_NE(sixel.find("#0;2;12;16;20"), std::string::npos) << "the background in percent";
  EXPECT_NE(sixel.find("#9;2;36;36;100#9!639?_"), std::string::npos) << "defined, then selected";

  const std::vector<Band> bands = bands_of(sixel);
  ASSERT_EQ(bands.size(), 3U) << sixel;
  EXPECT_EQ(bands[0].selected, "0 2 ");
  EXPECT_EQ(bands[0].defined, "0 2 ");
  EXPECT_EQ(bands[1].selected, "0 ") << "a band of unlit dots";
  EXPECT_EQ(bands[2].selected, "0 2 9 ");
  EXPECT_EQ(bands[2].defined, "9 ");
  EXPECT_NE(sixel.find("#2!640A"), std::string::npos) << "a repeated sixel as a count";
}

TEST(SixelPicture, NothingForNoRowsOrUnusableSizes) {
  const DotGeometry cell = dot_geometry(2);
  const GraphicsPlane plane = pattern(cell);
  EXPECT_EQ(sixel_picture(plane, cell, {8, 16}, 5, 5, BACKGROUND), "");
  EXPECT_EQ(sixel_picture(plane, cell, {8, 16}, 25, 30, BACKGROUND), "");
  EXPECT_EQ(sixel_picture(plane, cell, {0, 16}, 0, 25, BACKGROUND), "");
  EXPECT_EQ(sixel_picture(plane, cell, {8, MAX_SIXEL_CELL + 1}, 0, 25, BACKGROUND), "");
  EXPECT_EQ(sixel_picture(plane, {0, 16}, {8, 16}, 0, 25, BACKGROUND), "");
  EXPECT_EQ(sixel_picture(plane, cell, {8, 16}, -4, 40, BACKGROUND),
            sixel_picture(plane, cell, {8, 16}, 0, 25, BACKGROUND))
      << "rows outside the screen are left out";
}

}  // namespace
}  // namespace platform
