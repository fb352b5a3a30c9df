// The screen image of a scripted chart: the graphics in their colours, the
// text over them, and blank cells showing what lies beneath.
#include <gtest/gtest.h>

#include <array>

#include "harness/screenshot.h"
#include "harness/session.h"
#include "model/date_state.h"
#include "model/rhythm.h"
#include "platform/graphics/palette.h"

namespace {

using harness::Script;
using platform::Rgb;

Rgb colour(std::uint8_t index) {
  return platform::graphics_colour(platform::ImageStyle::SCREEN, index);
}

struct Case {
  const char* dot_mode;
  int k;
  int cell_width;
  int cell_height;
  std::array<std::uint8_t, 3> curve_colours;  // Physical, Sensitive, Intellectual
  int legend_unit;
  bool scale_on_zero_line;  // the day scale's row lies over the zero line
};

const Case CASES[] = {
    {"", 2, 8, 16, {2, 5, 4}, 8, false},
    {"24", 3, 12, 24, {5, 3, 9}, 12, false},
    {"30", 3, 14, 30, {5, 3, 9}, 14, true},
};

TEST(ChartScreenImage, FrameCurvesAndTextInTheirColours) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.dot_mode);
    auto r = harness::run_session(
        {.command_tail = std::string(c.dot_mode) + " 1956,3,1", .script = Script().type("\r\r")});
    const platform::ImageResult result = harness::screen_image(r->machine);
    ASSERT_TRUE(result.ok()) << result.error->message;
    const platform::RgbImage& image = result.image;
    const int k = c.k;

    // The outer and inner frame, at their corners, in yellow.
    for (const auto& [x, y] : {std::pair{10, 12 * k},
                               {310 * k + 10, 12 * k},
                               {10, 116 * k},
                               {310 * k + 10, 116 * k},
                               {11, 12 * k + 1},
                               {310 * k + 9, 116 * k - 1}}) {
      EXPECT_EQ(image.at(x, y), colour(6)) << x << "," << y;
    }

    // The first points of each curve, at the chart's left edge: the Physical
    // line and the first Sensitive dash from x = 10 to 10 + 2k, the first
    // Intellectual dot (a radius-1 circle) around x = 10 + k. Every cell there
    // is blank, so they show through.
    const RhythmTime t0 =
        100 * static_cast<RhythmTime>(chart_first_day_number - birth_day_number - 1);
    const auto y_of = [](RhythmTime t, std::size_t rhythm) {
      return rhythm_y(t, RHYTHM_PERIODS[rhythm]);
    };
    ASSERT_NE(y_of(t0, 0), y_of(t0, 1));
    ASSERT_NE(y_of(t0 + 20, 0), y_of(t0 + 20, 1));
    for (std::size_t rhythm : {0u, 1u}) {
      EXPECT_EQ(image.at(10, y_of(t0, rhythm)), colour(c.curve_colours[rhythm])) << rhythm;
      EXPECT_EQ(image.at(10 + 2 * k, y_of(t0 + 20, rhythm)), colour(c.curve_colours[rhythm]))
          << rhythm;
    }
    const int dot_x = 10 + k;
    const int dot_y = y_of(t0 + 10, 2);
    for (const auto& [x, y] : {std::pair{dot_x - 1, dot_y},
                               {dot_x + 1, dot_y},
                               {dot_x, dot_y - 1},
                               {dot_x, dot_y + 1}}) {
      EXPECT_EQ(image.at(x, y), colour(c.curve_colours[2])) << x << "," << y;
    }

    // The legend's Physical sample runs under the blanks written before its
    // label, in row 1 from column 46.
    ASSERT_EQ(r->text(1, 46, 49), "    ");
    const int u = c.legend_unit;
    EXPECT_EQ(image.at(46 * u, u), colour(c.curve_colours[0]));

    // Where the day scale (row 7) lies over the zero line and the ticks, a
    // digit's glyph dots are white over them and they show around the glyph.
    if (!c.scale_on_zero_line) continue;
    bool seen = false;
    for (int column = 12; column <= 80 && !seen; ++column) {
      if (r->text(7, column, column) == " ") continue;
      int glyph_over_curve = 0;
      int curve_beside_glyph = 0;
      for (int y = 6 * c.cell_height; y < 7 * c.cell_height; ++y) {
        for (int x = (column - 1) * c.cell_width; x < column * c.cell_width; ++x) {
          const std::uint8_t dot = r->machine.driver.plane().at(x, y);
          if (dot == 0) continue;
          if (image.at(x, y) == Rgb{255, 255, 255}) ++glyph_over_curve;
          if (image.at(x, y) == colour(dot)) ++curve_beside_glyph;
        }
      }
      seen = glyph_over_curve > 0 && curve_beside_glyph > 0;
    }
    EXPECT_TRUE(seen) << "no digit of the day scale lies over the graphics";
  }
}

}  // namespace
