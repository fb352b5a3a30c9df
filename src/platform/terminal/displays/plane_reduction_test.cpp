#include "platform/terminal/displays/plane_reduction.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen_model.h"

namespace platform {
namespace {

struct Reduction {
  int dots;
  int pixels;
};
// Plane cells onto smaller terminal cells, along one axis: the dot modes'
// cell sides (8, 12, 14, 16, 24, 25, 30) onto the fonts' (6 to 20).
constexpr Reduction REDUCTIONS[] = {{8, 6},   {16, 13}, {12, 10}, {14, 10}, {24, 18},
                                    {25, 20}, {30, 20}, {30, 13}, {16, 9},  {25, 16}};

// The pixel on which the centre of dot `d` of a cell falls.
int centre_pixel(int d, const Reduction& r) {
  return (2 * d + 1) * r.pixels / (2 * r.dots);
}

// A line one dot wide, across the whole plane, at every phase of a cell: it
// shows as a line one pixel wide, lit all along, on the pixel where its dots'
// centres fall.
TEST(PlaneReduction, EveryOneDotLineStaysAtEveryPhase) {
  for (const Reduction& r : REDUCTIONS) {
    for (bool horizontal : {true, false}) {
      for (int phase = 0; phase < r.dots; ++phase) {
        const std::string what = std::to_string(r.dots) + " dots onto " + std::to_string(r.pixels) +
                                 (horizontal ? ", row " : ", column ") + std::to_string(phase);
        // Plane cells of r.dots along the line's cross axis, 4 along the other.
        const DotGeometry cell = horizontal ? DotGeometry{4, r.dots} : DotGeometry{r.dots, 4};
        const PixelSize pixels = horizontal ? PixelSize{4, r.pixels} : PixelSize{r.pixels, 4};
        GraphicsPlane plane;
        plane.resize(SCREEN_COLUMNS * cell.cell_width, 3 * cell.cell_height);
        const int at = r.dots + phase;  // in the second cell
        const int length = horizontal ? plane.width() : plane.height();
        for (int i = 0; i < length; ++i) {
          horizontal ? plane.set(i, at, 6) : plane.set(at, i, 6);
        }
        const GraphicsPlane reduced = reduced_plane(plane, cell, pixels, 3);
        ASSERT_EQ(reduced.width(), SCREEN_COLUMNS * pixels.width) << what;
        ASSERT_EQ(reduced.height(), 3 * pixels.height) << what;
        const int expected = r.pixels + centre_pixel(phase, r);
        const int across = horizontal ? reduced.height() : reduced.width();
        const int along = horizontal ? reduced.width() : reduced.height();
        for (int p = 0; p < across; ++p) {
          int lit = 0;
          for (int q = 0; q < along; ++q) {
            if ((horizontal ? reduced.at(q, p) : reduced.at(p, q)) == 6) ++lit;
          }
          EXPECT_EQ(lit, p == expected ? along : 0) << what << ", pixel " << p;
        }
      }
    }
  }
}

// Each dot of a cell on exactly one pixel, every pixel with a dot; where the
// terminal's cell is as large or larger, each pixel the dot under its centre.
TEST(PlaneReduction, SpansCoverTheCellsDots) {
  for (const Reduction& r : REDUCTIONS) {
    const std::vector<DotSpan> spans = pixel_spans(2, 3, r.dots, r.pixels, 1000);
    ASSERT_EQ(spans.size(), static_cast<std::size_t>(3 * r.pixels));
    int next = 2 * r.dots;
    for (const DotSpan& s : spans) {
      EXPECT_EQ(s.begin, next) << r.dots << " onto " << r.pixels;
      EXPECT_GT(s.end, s.begin) << r.dots << " onto " << r.pixels;
      next = s.end;
    }
    EXPECT_EQ(next, 5 * r.dots);
  }
  EXPECT_EQ(pixel_spans(1, 1, 8, 16, 1000)[0], (DotSpan{8, 9}));
  EXPECT_EQ(pixel_spans(1, 1, 8, 16, 1000)[15], (DotSpan{15, 16}));
  EXPECT_EQ(pixel_spans(0, 1, 8, 12, 1000)[2], (DotSpan{1, 2})) << "the dot under 2.5 / 12 * 8";
  EXPECT_EQ(pixel_spans(0, 2, 8, 6, 10)[5], (DotSpan{7, 8}));
  EXPECT_EQ(pixel_spans(0, 2, 8, 6, 10)[7], (DotSpan{9, 10})) << "clipped at the plane's end";
  EXPECT_EQ(pixel_spans(0, 2, 8, 6, 10)[8], (DotSpan{10, 10})) << "past the plane: no dots";
}

// Dots of several colours on one pixel: the curves' colours win over the
// frame's yellow, in a fixed order, and any lit dot over none.
TEST(PlaneReduction, CurvesWinOverTheFrameWhereDotsShareAPixel) {
  struct Case {
    std::uint8_t first, second, shown;
  };
  const Case cases[] = {
      {6, 2, 2}, {2, 6, 2}, {6, 4, 4}, {5, 6, 5}, {6, 9, 9},
      {2, 5, 2}, {5, 4, 5}, {4, 3, 4}, {3, 9, 3}, {0, 6, 6},
  };
  for (const Case& c : cases) {
    GraphicsPlane plane;
    plane.resize(2, 1);
    plane.set(0, 0, c.first);
    plane.set(1, 0, c.second);
    EXPECT_EQ(pixel_colour(plane, {0, 2}, {0, 1}), c.shown)
        << int(c.first) << " and " << int(c.second);
  }
}

}  // namespace
}  // namespace platform
