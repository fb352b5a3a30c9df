/*
 * Draws the chart's lines, dots and scale texts from globals that the caller has set, above all
 * chart_scale, called k here. Day d starts at x = CHART_LEFT + 10 * k * d and the zero line lies
 * at y = 64 * k, so frame, ticks and curves line up without passing coordinates around.
 * chart_layout supplies what does not follow from k. The plotting code draws in the colour in
 * force, so a rhythm's colour is chosen before its curve.
 */
#include "chart/chart_graphics.h"

#include <array>

#include "chart/chart_layout.h"
#include "chart/rhythm_curve.h"
#include "console/console_output.h"
#include "console/fatal_error.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "model/date_state.h"
#include "model/rhythm.h"

namespace {

constexpr std::int32_t FRAME_COLOUR = 6;

struct RhythmPen {
  PenStyle style;
  std::array<std::int32_t, 3> colours;  // by chart_scale, 1 first
};

// Physical, Sensitive, Intellectual.
constexpr std::array<RhythmPen, 3> RHYTHM_PENS{{
    {PEN_SOLID, {2, 2, 5}},
    {PEN_DASHED, {5, 5, 3}},
    {PEN_DOTTED, {4, 4, 9}},
}};

// Tick half-lengths at scale 1, days 1 to 31.
constexpr std::array<std::int32_t, 31> DAY_TICK_HALF{2, 2, 2, 2, 4, 2, 2, 2, 2, 6, 2, 2, 2, 2, 4, 2,
                                                     2, 2, 2, 6, 2, 2, 2, 2, 4, 2, 2, 2, 2, 6, 2};

// The colour of rhythm r (0 to 2) for the current scale.
void use_rhythm_colour(std::int64_t r) {
  // The inner lookup counts rhythms from 0, the outer one counts scales from 1. At scale 3 rhythm
  // 0 gets colour 5, at scales 1 and 2 it gets 2.
  gfx_colour(checked_entry(checked_entry(RHYTHM_PENS, r).colours, chart_scale, 1));
}

// The zero line's ordinate.
std::int32_t zero_y() {
  return 64 * chart_scale;
}

// The chart's right edge, the start of day 31.
std::int32_t chart_right() {
  // 31 days of 10 dots at scale 1: the edge is 320 there, 630 at scale 2 and 940 at scale 3.
  return CHART_LEFT + 310 * chart_scale;
}

}  // namespace

void draw_legend() {
  const ChartLayout& layout = chart_layout();
  locate(1, layout.legend_column);
  print_text(layout.legend_text);
  const std::int32_t u = layout.legend_unit;
  use_rhythm_colour(0);
  gfx_line(45 * u, u, 48 * u, u);
  use_rhythm_colour(1);
  // Dashes 5 dots long start every 9 dots. With k = 2 and u = 8 there are four, the first from x =
  // 449 to 454.
  for (std::int32_t i = 1; i <= 2 * chart_scale; ++i) {
    gfx_line(55 * u + 9 * i, u, 55 * u + 9 * i + 5, u);
  }
  use_rhythm_colour(2);
  for (std::int32_t i = 1; i <= 3 * chart_scale; ++i) gfx_circle(68 * u + 5 * i, u, 1);
}

void draw_chart_grid() {
  const std::int32_t k = chart_scale;
  gfx_colour(FRAME_COLOUR);
  if (k == 1) {
    // Scale 1 has its own fixed ordinates and a single frame line; the formulas below would give
    // 12 and 116 with a half_row of 4.
    gfx_box(CHART_LEFT, 15, 320, 113);
  } else {
    const std::int32_t top = 8 * k + half_row;
    const std::int32_t bottom = 112 * k + half_row;
    gfx_box(CHART_LEFT, top, chart_right(), bottom);
    // A second box one dot further in makes the frame two dots thick.
    gfx_box(CHART_LEFT + 1, top + 1, chart_right() - 1, bottom - 1);
  }
  gfx_line(CHART_LEFT, zero_y(), chart_right(), zero_y());
  // The frame keeps its width of 31 days, so a shorter month just has no ticks near the right
  // edge.
  for (std::int32_t d = 1; d <= chart_month_length; ++d) {
    const std::int32_t x = CHART_LEFT + 10 * k * d;
    const std::int32_t h = day_tick_half_length(d);
    gfx_line(x, zero_y() - h, x, zero_y() + h);
  }
}

void draw_curves() {
  const ChartLayout& layout = chart_layout();
  if (!layout.day_scale.empty()) print_day_scale();
  for (std::int64_t r = 0; r < 3; ++r) {
    use_rhythm_colour(r);
    plot_rhythm_curve(checked_entry(RHYTHM_PERIODS, r), checked_entry(RHYTHM_PENS, r).style);
  }
  if (layout.marks) {
    locate(3, 3);
    print_text("+");
    locate(14, 3);
    print_text("-");
  }
}

void print_day_scale() {
  locate(7, 12);
  print_text(chart_layout().day_scale);
  // Continues right behind the scale text, whose end fixes the column of the 30. Months of 28 or
  // 29 days leave it out.
  if (chart_month_length >= 30) print_text("          30");
  locate(16, 1);
}

std::int32_t day_tick_half_length(std::int32_t d) {
  // Day 5 at scale 3 gives 4 * 3 = 12. A day outside 1 to 31 ends in the index guard.
  return checked_entry(DAY_TICK_HALF, d, 1) * chart_scale;
}
