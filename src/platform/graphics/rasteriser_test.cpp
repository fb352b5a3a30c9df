/*
 * Checks the drawing functions by collecting the lit dots of a plane into a set and comparing it
 * with an expected set, so that a missing dot fails as well as a stray one. Small shapes have
 * their dots written out or built by loops, a large circle is held to its distance and symmetry,
 * and clipping is compared with the same drawing on a larger plane.
 */
#include "platform/graphics/rasteriser.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace platform {
namespace {

using Dots = std::set<std::pair<int, int>>;

GraphicsPlane plane_of(int width, int height) {
  GraphicsPlane p;
  p.resize(width, height);
  return p;
}

// The lit dots of a plane, each checked to carry the colour drawn.
Dots lit(const GraphicsPlane& p, std::uint8_t colour = 1) {
  Dots dots;
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      // Colour 0 cannot be told from an undrawn dot, so the tests draw in other colours.
      if (p.at(x, y) == 0) continue;
      EXPECT_EQ(p.at(x, y), colour) << x << "," << y;
      dots.insert({x, y});
    }
  }
  return dots;
}

TEST(Rasteriser, LinesTakeBothEndPointsAndOneDotPerStepOfTheLongerAxis) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    Dots dots;
  };
  // The shallow line starts with error 6 - 2 = 4. Doubled, 8 is above 6, so only x steps, to (2,
  // 1); the error is then 2, and doubled, 4 lets both step, to (3, 2). Drawn backwards it must
  // light the same dots.
  const Case cases[] = {
      {"shallow", 1, 1, 7, 3, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {"shallow, drawn backwards",
       7,
       3,
       1,
       1,
       {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {"steep", 2, 1, 4, 7, {{2, 1}, {2, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 6}, {4, 7}}},
      {"diagonal up", 1, 4, 4, 1, {{1, 4}, {2, 3}, {3, 2}, {4, 1}}},
      {"horizontal", 3, 5, 0, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
      {"vertical", 6, 2, 6, 4, {{6, 2}, {6, 3}, {6, 4}}},
      {"a single point", 5, 5, 5, 5, {{5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p = plane_of(10, 10);
    draw_line(p, c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(lit(p), c.dots);
  }
}

TEST(Rasteriser, RectangleOutlineThroughBothCornersOrFilled) {
  GraphicsPlane p = plane_of(10, 10);
  // The corners come bottom right first here, and bottom left first in the filled case, so neither
  // may rely on their order.
  draw_rectangle(p, 6, 4, 2, 1, 3, false);
  Dots edges;
  for (int x = 2; x <= 6; ++x) edges.insert({{x, 1}, {x, 4}});
  for (int y = 1; y <= 4; ++y) edges.insert({{2, y}, {6, y}});
  EXPECT_EQ(lit(p, 3), edges);

  GraphicsPlane f = plane_of(10, 10);
  draw_rectangle(f, 2, 4, 6, 1, 3, true);
  Dots all;
  for (int x = 2; x <= 6; ++x) {
    for (int y = 1; y <= 4; ++y) all.insert({x, y});
  }
  EXPECT_EQ(lit(f, 3), all);
}

TEST(Rasteriser, Circles) {
  struct Case {
    const char* name;
    int radius;
    bool filled;
    Dots dots;
  };
  // Radius 2 takes two steps: (0, 2) gives the 4 dots on the axes and (1, 2) the other 8. The next
  // step would be (2, 1), where dx has passed dy and the loop ends.
  const Case cases[] = {
      {"radius 0: the centre", 0, false, {{5, 5}}},
      {"radius 1: the four dots around the centre", 1, false, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}},
      {"radius 1 filled: and the centre", 1, true, {{4, 5}, {6, 5}, {5, 4}, {5, 6}, {5, 5}}},
      {"radius 2",
       2,
       false,
       {{3, 4},
        {3, 5},
        {3, 6},
        {7, 4},
        {7, 5},
        {7, 6},
        {4, 3},
        {5, 3},
        {6, 3},
        {4, 7},
        {5, 7},
        {6, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p = plane_of(11, 11);
    draw_circle(p, 5, 5, c.radius, 1, c.filled);
    EXPECT_EQ(lit(p), c.dots);
  }
}

TEST(Rasteriser, LargeCircleStaysNearItsRadiusAndIsSymmetric) {
  GraphicsPlane p = plane_of(101, 101);
  draw_circle(p, 50, 50, 40, 1, false);
  const Dots dots = lit(p);
  for (const auto& [x, y] : dots) {
    // Squared distances avoid roots: a dot may lie one off the radius, so from 1521 to 1681 around
    // 1600.
    const int d2 = (x - 50) * (x - 50) + (y - 50) * (y - 50);
    EXPECT_GE(d2, 39 * 39) << x << "," << y;
    EXPECT_LE(d2, 41 * 41) << x << "," << y;
    // The centre is 50 on both axes, so 100 - x mirrors a dot and swapping x and y reflects it in
    // the diagonal.
    EXPECT_TRUE(dots.count({100 - x, y}) && dots.count({x, 100 - y}) && dots.count({y, x}));
  }
  // These are 50 - 40 and 50 + 40. They also catch an empty drawing, which the loop above would
  // pass.
  for (int x : {10, 90}) EXPECT_TRUE(dots.count({x, 50}));
}

// A drawing that crosses an edge of the plane leaves exactly the dots it would
// leave on a larger plane, inside this one; far-away coordinates are harmless.
TEST(Rasteriser, ClipsAtEveryEdgeOfThePlane) {
  constexpr int W = 20;
  constexpr int H = 12;
  // Must exceed the furthest overhang of the cases, y = 30 against a last row of 11, so that the
  // large plane clips nothing.
  constexpr int MARGIN = 40;
  struct Case {
    const char* name;
    // The offsets move the whole shape, so one case draws on both planes.
    void (*draw)(GraphicsPlane&, int dx, int dy);
  };
  const Case cases[] = {
      {"line over the left edge",
       [](GraphicsPlane& p, int dx, int dy) { draw_line(p, dx - 9, dy + 2, dx + 5, dy + 9, 1); }},
      {"line over the right edge",
       [](GraphicsPlane& p, int dx, int dy) { draw_line(p, dx + 15, dy + 1, dx + 30, dy + 6, 1); }},
      {"line over the top edge",
       [](GraphicsPlane& p, int dx, int dy) { draw_line(p, dx + 3, dy - 8, dx + 9, dy + 5, 1); }},
      {"line over the bottom edge",
       [](GraphicsPlane& p, int dx, int dy) { draw_line(p, dx + 4, dy + 7, dx + 12, dy + 25, 1); }},
      {"rectangle round the whole plane",
       [](GraphicsPlane& p, int dx, int dy) {
         draw_rectangle(p, dx - 3, dy + 2, dx + 25, dy + 9, 1, false);
       }},
      {"filled rectangle over the corner",
       [](GraphicsPlane& p, int dx, int dy) {
         draw_rectangle(p, dx + 14, dy + 8, dx + 30, dy + 30, 1, true);
       }},
      {"circle over the top left corner",
       [](GraphicsPlane& p, int dx, int dy) { draw_circle(p, dx + 2, dy + 1, 6, 1, false); }},
      {"filled circle over the bottom right corner",
       [](GraphicsPlane& p, int dx, int dy) { draw_circle(p, dx + 18, dy + 11, 5, 1, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane small = plane_of(W, H);
    c.draw(small, 0, 0);
    GraphicsPlane large = plane_of(W + 2 * MARGIN, H + 2 * MARGIN);
    c.draw(large, MARGIN, MARGIN);
    Dots expected;
    for (const auto& [x, y] : lit(large)) {
      // Cuts out the small plane's window and moves it back: dot (42, 41) of the large plane is
      // (2, 1) here.
      if (x >= MARGIN && x < MARGIN + W && y >= MARGIN && y < MARGIN + H) {
        expected.insert({x - MARGIN, y - MARGIN});
      }
    }
    // Two empty sets would be equal, so a case that misses the plane must fail here.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(lit(small), expected);
  }

  // Only the line reaches the plane, on dots where x equals y. The filled circle ends at x = -1,
  // the rectangle's edges lie outside, and the last circle passes far from this corner, so (6, 5)
  // stays unlit.
  GraphicsPlane p = plane_of(W, H);
  draw_line(p, -32768, -32768, 32767, 32767, 1);
  draw_circle(p, -32768, 32767, 32767, 1, true);
  draw_rectangle(p, -32768, -32768, 32767, 32767, 1, false);
  draw_circle(p, 32767, 32767, 32767, 1, false);
  EXPECT_EQ(p.at(0, 0), 1);
  EXPECT_EQ(p.at(5, 5), 1);
  EXPECT_EQ(p.at(6, 5), 0);
}

}  // namespace
}  // namespace platform
