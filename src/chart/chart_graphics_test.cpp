/*
 * Checks the chart's geometry, colours and texts against worked-out values, without a real
 * display. The fixture sets the drawing globals by hand for one dot mode, a drawing function runs,
 * and the test compares the calls recorded by the test machine, its raw output or its model
 * screen. plot_rhythm_curve is tested here too, directly and through draw_curves. The two tick
 * length tests do without the fixture.
 */
#include "chart/chart_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/rhythm_curve.h"
#include "console/fatal_error.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "harness/graphics_calls.h"
#include "harness/session.h"
#include "model/date_state.h"
#include "platform/test_machine.h"

namespace {

using harness::Drawing;
using harness::sj;

// The graphics operations on a fresh test machine in one dot mode, with the
// initialisation's own calls left out of the record.
class ChartDrawing : public ::testing::Test {
 protected:
  platform::TestMachine m;

  // Installs the machine as well, so a fixture test must call this before it draws. It may be
  // called again for the next mode in the same test.
  void use_mode(DotMode mode, std::int32_t month_length = 31) {
    platform::install(m);
    gfx_ready = false;
    dot_mode = mode;
    // DOT_25 and DOT_30 share scale 3 with DOT_24, so their frames and ticks have the same
    // coordinates.
    chart_scale = std::min<std::int32_t>(mode, 3);
    // Gives 4, 8 and 12 for the three scales. At scale 2 the frame's top is therefore 8 * 2 + 8 =
    // 24.
    half_row = 4 * chart_scale;
    chart_month_length = month_length;
    // Day 0 of the chart is the birth date: t0 = 0.
    birth_day_number = 714536;
    // The 1 added here cancels the 1 that plot_rhythm_curve subtracts, so its curves set out from
    // the zero line at x = 10.
    chart_first_day_number = birth_day_number + 1;
    gfx_init();
    m.graphics.clear();
    m.output.clear();
    // Clearing the output does not blank the model screen. A new one keeps text of the previous
    // mode out of the cell checks.
    m.screen = platform::ScreenModel();
  }

  // The whole record in call order, colour changes included; the function below picks out one
  // kind, such as "line".
  std::vector<Drawing> all() const { return harness::drawings(m); }
  std::vector<Drawing> of(const std::string& what) const { return harness::drawings_of(m, what); }
};

// These helpers build expected entries. Lines and boxes hold two corner points as x, y, x, y,
// together with the colour that was in force.
Drawing line(std::vector<int> v, int colour) {
  return {"line", std::move(v), colour};
}
Drawing box(std::vector<int> v, int colour) {
  return {"box", std::move(v), colour};
}
// The radius is fixed at 1, the size used for legend dots and dotted curves.
Drawing circle(int x, int y, int colour) {
  return {"circle", {x, y, 1}, colour};
}
// A colour change is an entry of its own, so comparing a whole record also checks that it comes
// before the drawings it applies to.
Drawing colour(int c) {
  return {"colour", {c}, c};
}

// With u = 8 the solid sample runs from 45 * 8 = 360 to 48 * 8 = 384. The first dash starts at 55
// * 8 + 9 = 449 and the first dot sits at 68 * 8 + 5 = 549.
TEST_F(ChartDrawing, LegendAtScale2) {
  use_mode(DOT_16);
  draw_legend();
  EXPECT_EQ(m.screen.text(1, 46, 78), "    身体        感情        知性 ");
  EXPECT_EQ(all(),
            (std::vector<Drawing>{colour(2), line({360, 8, 384, 8}, 2), colour(5),
                                  line({449, 8, 454, 8}, 5), line({458, 8, 463, 8}, 5),
                                  line({467, 8, 472, 8}, 5), line({476, 8, 481, 8}, 5), colour(4),
                                  circle(549, 8, 4), circle(554, 8, 4), circle(559, 8, 4),
                                  circle(564, 8, 4), circle(569, 8, 4), circle(574, 8, 4)}));
}

TEST_F(ChartDrawing, LegendInEveryDotMode) {
  const struct {
    DotMode mode;
    int column;
    const char* text;
    int u;
    std::vector<int> colours;
  } cases[] = {
      {DOT_8, 23, "  P      S     I ", 4, {2, 5, 4}},
      {DOT_16, 46, "    身体        感情        知性 ", 8, {2, 5, 4}},
      {DOT_24, 46, "    身体        感情        知性 ", 12, {5, 3, 9}},
      {DOT_25, 46, "    身体        感情        知性 ", 12, {5, 3, 9}},
      {DOT_30, 46, "    身体        感情        知性 ", 14, {5, 3, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    use_mode(c.mode);
    draw_legend();
    const std::string text = c.text;
    // Widths are counted in screen cells, not characters: the Japanese labels take two cells per
    // character, 33 in all, while the short legend takes 17.
    const int cells = c.column == 23 ? 17 : 33;
    EXPECT_EQ(m.screen.text(1, c.column, c.column + cells - 1), text);
    // Nothing may be written to the left of the legend, where the header has its place.
    EXPECT_EQ(m.screen.text(1, 1, c.column - 1),
              std::string(static_cast<std::size_t>(c.column - 1), ' '));
    const int k = chart_scale;
    const int u = c.u;
    const auto lines = of("line");
    const auto circles = of("circle");
    // One solid sample plus 2 * k dashes; the dotted sample has 3 * k circles.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + 2 * k));
    ASSERT_EQ(circles.size(), static_cast<std::size_t>(3 * k));
    EXPECT_EQ(lines.front(), line({45 * u, u, 48 * u, u}, c.colours[0]));
    EXPECT_EQ(lines[1], line({55 * u + 9, u, 55 * u + 14, u}, c.colours[1]));
    // The last dash has i = 2 * k, hence the offset 9 * 2 * k = 18 * k.
    EXPECT_EQ(lines.back(), line({55 * u + 18 * k, u, 55 * u + 18 * k + 5, u}, c.colours[1]));
    EXPECT_EQ(circles.front(), circle(68 * u + 5, u, c.colours[2]));
    // The last dot has i = 3 * k, which puts it 5 * 3 * k = 15 * k dots along.
    EXPECT_EQ(circles.back(), circle(68 * u + 15 * k, u, c.colours[2]));
  }
  // The widest legend reaches x = 998.
  EXPECT_EQ(of("circle").back().values[0] + 1, 998);
}

TEST_F(ChartDrawing, GridAtScale2) {
  use_mode(DOT_16);
  draw_chart_grid();
  const auto d = all();
  // One colour call, two boxes, the zero line and 31 ticks. Day n's tick is therefore entry n + 3.
  ASSERT_EQ(d.size(), 1u + 2 + 1 + 31);
  EXPECT_EQ(d[0], colour(6));
  EXPECT_EQ(d[1], box({10, 24, 630, 232}, 6));
  EXPECT_EQ(d[2], box({11, 25, 629, 231}, 6));
  EXPECT_EQ(d[3], line({10, 128, 630, 128}, 6));
  // Day 1 lies at x = 10 + 10 * 2 * 1 = 30, and its half-length 2 * 2 = 4 spans 124 to 132 around
  // the zero line at 128.
  EXPECT_EQ(d[4], line({30, 124, 30, 132}, 6));     // day 1
  EXPECT_EQ(d[8], line({110, 120, 110, 136}, 6));   // day 5
  EXPECT_EQ(d[13], line({210, 116, 210, 140}, 6));  // day 10
  EXPECT_EQ(d[18], line({310, 120, 310, 136}, 6));  // day 15
  EXPECT_EQ(d[33], line({610, 116, 610, 140}, 6));  // day 30
  EXPECT_EQ(d[34], line({630, 124, 630, 132}, 6));  // day 31
}

// The month length changes the ticks but not the frame. In the case DOT_25 with 30 days the last
// tick is at 10 + 30 * 30 = 910 and reaches 6 * 3 = 18 dots either way.
TEST_F(ChartDrawing, GridInEveryDotModeAndMonthLength) {
  const struct {
    DotMode mode;
    std::int32_t month_length;
    std::vector<std::vector<int>> boxes;
    std::vector<int> last_tick;  // empty: none
  } cases[] = {
      {DOT_8, 28, {{10, 15, 320, 113}}, {290, 62, 290, 66}},
      {DOT_8, 30, {{10, 15, 320, 113}}, {310, 58, 310, 70}},
      {DOT_16, 29, {{10, 24, 630, 232}, {11, 25, 629, 231}}, {590, 124, 590, 132}},
      {DOT_24, 31, {{10, 36, 940, 348}, {11, 37, 939, 347}}, {940, 186, 940, 198}},
      {DOT_25, 30, {{10, 36, 940, 348}, {11, 37, 939, 347}}, {910, 174, 910, 210}},
      {DOT_30, 28, {{10, 36, 940, 348}, {11, 37, 939, 347}}, {850, 186, 850, 198}},
      {DOT_24, 0, {{10, 36, 940, 348}, {11, 37, 939, 347}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.month_length);
    use_mode(c.mode, c.month_length);
    draw_chart_grid();
    const int k = chart_scale;
    std::vector<std::vector<int>> boxes;
    for (const Drawing& b : of("box")) boxes.push_back(b.values);
    EXPECT_EQ(boxes, c.boxes);
    const auto lines = of("line");
    // The zero line comes first, then one tick per day; a month length of 0 leaves the zero line
    // alone.
    ASSERT_EQ(lines.size(), 1u + static_cast<std::size_t>(c.month_length));
    EXPECT_EQ(lines.front().values, (std::vector<int>{10, 64 * k, 10 + 310 * k, 64 * k}));
    // Without ticks the last line is the zero line itself, so there is no tick to compare.
    if (!c.last_tick.empty()) {
      EXPECT_EQ(lines.back().values, c.last_tick);
    }
    for (const Drawing& d : all()) {
      if (d.what != "colour") {
        EXPECT_EQ(d.colour, 6);
      }
    }
  }
}

// Needs no machine, since valid days reach neither the graphics nor the guard. At scale 3 the
// basic lengths 2, 4 and 6 become 6, 12 and 18.
TEST(DayTickHalfLength, LongerEveryFifthAndTenthDay) {
  chart_scale = 3;
  std::vector<std::int32_t> halves;
  for (std::int32_t d = 1; d <= 31; ++d) halves.push_back(day_tick_half_length(d));
  const std::vector<std::int32_t> expected{6, 6, 6, 6,  12, 6, 6, 6, 6,  18, 6, 6, 6, 6,  12, 6,
                                           6, 6, 6, 18, 6,  6, 6, 6, 12, 6,  6, 6, 6, 18, 6};
  EXPECT_EQ(halves, expected);
}

TEST(DayTickHalfLength, DaysOutsideTheMonthEndInTheIndexGuard) {
  // The nearest invalid day on either side of the table. Each gets a new machine, so the guard's
  // message is the whole output.
  for (std::int32_t d : {0, 32}) {
    platform::TestMachine m;
    platform::install(m);
    chart_scale = 2;
    EXPECT_THROW(day_tick_half_length(d), ProgramExit);
    EXPECT_EQ(m.output, sj("配列要素番号が異常です。\r\n\a"));
  }
}

// A curve's drawings in its colour, from a chart whose day 0 is the birth date.
struct CurveCase {
  DotMode mode;
  // Lines are given as x and y of both ends, dots as x, y and radius.
  std::vector<int> solid_first, solid_last;
  std::vector<int> dash_first, dash_last;
  std::vector<int> dot_first, dot_last;
};

// Plots the periods 23, 28 and 33 with one pen each. The end points are spelled out, while the
// loops check the spacing between them by formula.
TEST_F(ChartDrawing, CurvesFromTheBirthDate) {
  // Solid first and last segment, dashed first and last dash, first and last dot.
  // clang-format off
  const CurveCase cases[] = {
      {DOT_8, {10, 64, 12, 62}, {318, 26, 320, 28}, {10, 64, 12, 63}, {314, 42, 316, 40},
       {11, 64, 1}, {319, 81, 1}},
      {DOT_16, {10, 128, 14, 124}, {626, 52, 630, 55}, {10, 128, 14, 125}, {618, 83, 622, 79},
       {12, 127, 1}, {628, 163, 1}},
      {DOT_24, {10, 192, 16, 185}, {934, 78, 940, 82}, {10, 192, 16, 188}, {922, 125, 928, 119},
       {13, 190, 1}, {937, 244, 1}},
  };
  // clang-format on
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.mode);
    use_mode(c.mode);
    const int k = chart_scale;
    // plot_rhythm_curve sets no colour itself. The value does not matter, as only coordinates are
    // compared here.
    gfx_colour(1);
    plot_rhythm_curve(23, PEN_SOLID);
    auto solid = of("line");
    // 155 segments of 0.2 day make the 31 days. At scale 1 that is 155 * 2 = 310 dots, from x = 10
    // to 320.
    ASSERT_EQ(solid.size(), 155u);
    EXPECT_EQ(solid.front().values, c.solid_first);
    EXPECT_EQ(solid.back().values, c.solid_last);
    for (std::size_t i = 1; i < solid.size(); ++i) {  // joined, 2k dots each
      EXPECT_EQ(solid[i].values[0], solid[i - 1].values[2]);
      EXPECT_EQ(solid[i].values[1], solid[i - 1].values[3]);
      EXPECT_EQ(solid[i].values[2] - solid[i].values[0], 2 * k);
    }

    // Solid and dashed curves are both recorded as lines, so the record is emptied to keep them
    // apart.
    m.graphics.clear();
    plot_rhythm_curve(28, PEN_DASHED);
    auto dashes = of("line");
    // A dash and its gap take 0.4 day together, so 77 of them fill 30.8 of the 31 days.
    ASSERT_EQ(dashes.size(), 77u);
    EXPECT_EQ(dashes.front().values, c.dash_first);
    EXPECT_EQ(dashes.back().values, c.dash_last);
    for (std::size_t j = 0; j < dashes.size(); ++j) {
      EXPECT_EQ(dashes[j].values[0], 10 + 4 * k * static_cast<int>(j));
      EXPECT_EQ(dashes[j].values[2], 10 + 4 * k * static_cast<int>(j) + 2 * k);
    }
    EXPECT_EQ(dashes.back().values[2], 10 + 306 * k);  // 4k short of the edge

    m.graphics.clear();
    plot_rhythm_curve(33, PEN_DOTTED);
    auto dots = of("circle");
    ASSERT_EQ(dots.size(), 155u);
    EXPECT_EQ(dots.front().values, c.dot_first);
    EXPECT_EQ(dots.back().values, c.dot_last);
    for (std::size_t j = 0; j < dots.size(); ++j) {
      // Dots sit in the middle of the 0.2-day steps. At scale 1 the first is at 11 and the last, j
      // = 154, at 10 + 309 = 319.
      EXPECT_EQ(dots[j].values[0], 10 + k * (2 * static_cast<int>(j) + 1));
    }
    // The record was emptied before this curve, so a line here could only come from the dotted
    // pen.
    EXPECT_EQ(of("line").size(), 0u);
  }
}

TEST_F(ChartDrawing, CurvesStayWithinTheAmplitude) {
  use_mode(DOT_8);
  // Starts the curves far from the birth date, at unrelated phases. The limits 19 and 109 are 45
  // dots either side of the zero line at 64; the 31 days hold a full period of 23 and of 28,
  // though not of 33.
  birth_day_number = chart_first_day_number - 12345;
  draw_curves();
  for (const Drawing& d : all()) {
    if (d.what == "line") {
      EXPECT_TRUE(d.values[1] >= 19 && d.values[1] <= 109 && d.values[3] >= 19 &&
                  d.values[3] <= 109);
    } else if (d.what == "circle") {
      EXPECT_TRUE(d.values[1] >= 19 && d.values[1] <= 109);
    }
  }
}

// The three pens in their colours, and what draw_curves writes as text, in
// every dot mode.
TEST_F(ChartDrawing, CurvesDayScaleAndMarksInEveryDotMode) {
  // Both texts are printed from column 12, so the two leading blanks here put the 5 in column 14,
  // against column 12 for the text below.
  const std::string B = "  5           10           15          20           25";
  const std::string A = "5         10        15         20         25";
  const struct {
    DotMode mode;
    std::vector<int> colours;
    std::string scale;
    bool marks;
  } cases[] = {
      {DOT_8, {2, 5, 4}, "", false}, {DOT_16, {2, 5, 4}, B, true},  {DOT_24, {5, 3, 9}, B, true},
      {DOT_25, {5, 3, 9}, B, false}, {DOT_30, {5, 3, 9}, A, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A month of 28 days keeps the extra 30 out of the expected text.
    use_mode(c.mode, 28);
    draw_curves();
    std::vector<std::pair<int, std::size_t>> runs;  // colour, drawings in it
    for (const Drawing& d : all()) {
      if (d.what == "colour") {
        runs.push_back({d.colour, 0});
      } else {
        // Counts towards the latest colour, which relies on draw_curves choosing a colour before
        // it draws anything.
        ++runs.back().second;
      }
    }
    EXPECT_EQ(runs, (std::vector<std::pair<int, std::size_t>>{
                        {c.colours[0], 155}, {c.colours[1], 77}, {c.colours[2], 155}}));
    std::string text;
    // The day scale comes before the marks and parks the cursor on row 16 in between. The exact
    // comparison also rejects any other output.
    if (!c.scale.empty()) text += "\x1b[7;12H" + c.scale + "\x1b[16;1H";
    if (c.marks) text += "\x1b[3;3H+\x1b[14;3H-";
    EXPECT_EQ(m.output, text);
  }
}

TEST_F(ChartDrawing, DayScaleNumbersStandOverTheirDays) {
  const struct {
    DotMode mode;
    std::vector<int> columns;  // of days 5, 10, 15, 20, 25, 30
  } cases[] = {
      {DOT_16, {14, 26, 39, 51, 64, 76}},
      {DOT_30, {12, 22, 32, 43, 54, 66}},
  };
  const char* days[] = {"5", "10", "15", "20", "25", "30"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A longer month may add the 30 but must not move the numbers before it.
    for (std::int32_t length : {28, 29, 30, 31}) {
      use_mode(c.mode, length);
      print_day_scale();
      for (std::size_t i = 0; i < 6; ++i) {
        const int col = c.columns[i];
        const int width = i == 0 ? 1 : 2;
        if (i < 5 || length >= 30) {
          EXPECT_EQ(m.screen.text(7, col, col + width - 1), days[i]);
          // The blank in front shows that the number starts in this very column.
          EXPECT_EQ(m.screen.text(7, col - 1, col - 1), " ");
        }
      }
      // The column of the last digit, one after the number's first. In DOT_16 it is 77 with a 30
      // and 65 without, and the rest of the row to column 80 must be blank.
      const int end = (length >= 30 ? c.columns[5] + 1 : c.columns[4] + 1);
      EXPECT_EQ(m.screen.text(7, end + 1, 80),
                std::string(static_cast<std::size_t>(80 - end), ' '));
      EXPECT_EQ(m.screen.cursor_row(), 16);
      EXPECT_EQ(m.screen.cursor_column(), 1);
    }
  }
}

}  // namespace
