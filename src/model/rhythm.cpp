#include "model/rhythm.h"

#include <algorithm>

#include "console/fatal_error.h"
#include "core/program_state.h"
#include "model/date_state.h"

namespace {

// 1000 x sin k degrees, rounded, for k = 0 to 90, ten degrees a row.
// clang-format off
constexpr std::array<std::int32_t, 91> SINE_TABLE{
       0,   17,   35,   52,   70,   87,  105,  122,  139,  156,  // 0
     174,  191,  208,  225,  242,  259,  276,  292,  309,  326,  // 10
     342,  358,  375,  391,  407,  423,  438,  454,  469,  485,  // 20
     500,  515,  530,  545,  559,  574,  588,  602,  616,  629,  // 30
     643,  656,  669,  682,  695,  707,  719,  731,  743,  755,  // 40
     766,  777,  788,  799,  809,  819,  829,  839,  848,  857,  // 50
     866,  875,  883,  891,  899,  906,  914,  921,  927,  934,  // 60
     940,  946,  951,  956,  961,  966,  970,  974,  978,  982,  // 70
     985,  988,  990,  993,  995,  996,  998,  999,  999, 1000,  // 80
    1000,  // 90
};
// clang-format on

// Height of a curve point above the chart's zero line for the value v.
std::int32_t curve_height(std::int32_t v) {
  return 45 * chart_scale * v / 1000;
}

}  // namespace

// 1000 x sine of a whole angle 0 to 360, folded onto the first quarter wave.
std::int32_t sine_milli(std::int32_t a) {
  if (a <= 90) return checked_entry(SINE_TABLE, a);
  if (a <= 180) return checked_entry(SINE_TABLE, 180 - a);
  if (a <= 270) return -checked_entry(SINE_TABLE, a - 180);
  return -checked_entry(SINE_TABLE, 360 - a);
}

// The phase angle in whole degrees, truncated toward zero and then taken from
// 0 to 359. A whole period (100 x P hundredths of a day) turns the angle by
// exactly 360 degrees, so t is first reduced by whole periods: no angle
// changes, every product stays small, and moments of any distance before the
// birth date get an angle too.
std::int32_t rhythm_angle(RhythmTime t, std::int32_t period) {
  const RhythmTime reduced = checked_remainder(t, RhythmTime{100} * period);
  const RhythmTime a = reduced * 360 / period / 100;
  return static_cast<std::int32_t>((a % 360 + 360) % 360);
}

// The rhythm's value, -1000 to 1000.
std::int32_t rhythm_value(RhythmTime t, std::int32_t period) {
  return sine_milli(rhythm_angle(t, period));
}

// The chart ordinate of the rhythm: zero line at 64k, amplitude 45k, higher
// values drawn higher up.
std::int32_t rhythm_y(RhythmTime t, std::int32_t period) {
  return 64 * chart_scale - curve_height(rhythm_value(t, period));
}

// The state of the rhythm: a caution day while the curve stays within 6k + 1
// dots of the zero line, otherwise the side of the line it is on.
RhythmState rhythm_state(RhythmTime t, std::int32_t period) {
  const std::int32_t height = curve_height(rhythm_value(t, period));
  if (height >= -(6 * chart_scale + 1) && height <= 6 * chart_scale + 1) return RHYTHM_CAUTION;
  return height > 0 ? RHYTHM_PLUS : RHYTHM_MINUS;
}

// The states of the three rhythms at the start of day d of the chart month.
void day_states(std::int32_t d) {
  const RhythmTime t = 100 * (chart_first_day_number + d - 1 - birth_day_number);
  std::transform(RHYTHM_PERIODS.begin(), RHYTHM_PERIODS.end(), rhythm_states.begin(),
                 [t](std::int32_t period) { return rhythm_state(t, period); });
}
