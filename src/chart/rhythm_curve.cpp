#include "chart/rhythm_curve.h"

#include "chart/chart_layout.h"
#include "console/fatal_error.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "model/date_state.h"
#include "model/rhythm.h"

namespace {

constexpr std::int32_t SEGMENTS = 155;  // of 0.2 day each
constexpr std::int32_t DASHES = 77;
constexpr std::int32_t DOTS = 155;

// A point of the curve; x and t move together, a tenth of a day (t + 10)
// being k dots.
struct CurvePoint {
  std::int32_t x;
  RhythmTime t;
  std::int32_t y;
};

// The point `tenths` tenths of a day further on.
CurvePoint advance(const CurvePoint& p, std::int32_t tenths, std::int32_t period) {
  const RhythmTime t = p.t + 10 * tenths;
  return {p.x + chart_scale * tenths, t, rhythm_y(t, period)};
}

// One straight piece of the curve.
void draw_segment(const CurvePoint& from, const CurvePoint& to) {
  gfx_line(from.x, from.y, to.x, to.y);
}

}  // namespace

void plot_rhythm_curve(std::int32_t period, PenStyle pen) {
  // The start of day 0, the last day of the previous month.
  const RhythmTime t0 = 100 * (chart_first_day_number - birth_day_number - 1);
  CurvePoint p{CHART_LEFT, t0, rhythm_y(t0, period)};
  switch (pen) {
    case PEN_SOLID:
      for (std::int32_t i = 0; i < SEGMENTS; ++i) {
        const CurvePoint next = advance(p, 2, period);
        draw_segment(p, next);
        p = next;
      }
      return;
    case PEN_DASHED:
      for (std::int32_t i = 0; i < DASHES; ++i) {
        const CurvePoint next = advance(p, 2, period);
        draw_segment(p, next);
        p = advance(next, 2, period);
      }
      return;
    case PEN_DOTTED:
      for (std::int32_t i = 0; i < DOTS; ++i) {
        p = advance(p, 1, period);
        gfx_circle(p.x, p.y, 1);
        p = advance(p, 1, period);
      }
      return;
  }
  index_guard_failed();
}
