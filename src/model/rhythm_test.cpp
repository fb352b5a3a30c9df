#include "model/rhythm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

#include "core/program_state.h"
#include "model/calendar.h"
#include "model/date_state.h"
#include "platform/machine.h"
#include "platform/test_machine.h"

namespace {

// 23 x 28 x 33 days in hundredths: a whole number of periods of every rhythm.
constexpr RhythmTime COMMON_CYCLE = 2'125'200;

constexpr DayNumber BIRTH = 714'595;  // 1956-03-01

// The model's globals set per test and back to zero afterwards. A test
// machine takes any guard's message, which no test here may reach.
class RhythmTest : public testing::Test {
 protected:
  void SetUp() override {
    static platform::TestMachine machine;
    machine.output.clear();
    platform::install(machine);
    machine_ = &machine;
    birth_day_number = BIRTH;
  }
  void TearDown() override {
    EXPECT_EQ(machine_->output, "");
    chart_scale = 0;
    birth_day_number = 0;
    chart_first_day_number = 0;
    rhythm_states = {};
  }

 private:
  platform::TestMachine* machine_ = nullptr;
};

// The remainder of n modulo p, taken from 0 to p - 1.
std::int64_t remainder_from_zero(std::int64_t n, std::int64_t p) {
  return (n % p + p) % p;
}

// The angle by truncating 360 |t| / 100P once and mirroring it before birth,
// without reducing t first.
std::int32_t expected_angle(RhythmTime t, std::int32_t period) {
  const RhythmTime a = (t < 0 ? -t : t) * 360 / (100 * period) % 360;
  return static_cast<std::int32_t>(t < 0 ? (360 - a) % 360 : a);
}

TEST_F(RhythmTest, SineTableIsTheRoundedSineAtEveryWholeDegree) {
  for (std::int32_t a = 0; a <= 360; ++a) {
    const double exact = 1000.0 * std::sin(a * std::numbers::pi / 180.0);
    EXPECT_EQ(sine_milli(a), std::lround(exact)) << a;
  }
}

TEST_F(RhythmTest, AnglesOfTheWorkedExamples) {
  struct Case {
    RhythmTime t;
    std::int32_t period;
    std::int32_t angle;
  };
  const Case cases[] = {
      {0, 23, 0},        {0, 28, 0},      {0, 33, 0},      {575, 23, 90},  {700, 28, 90},
      {1400, 28, 180},   {2100, 28, 270}, {2799, 28, 359}, {2800, 28, 0},  {63, 23, 9},
      {64, 23, 10},      {-50, 23, 353},  {-100, 33, 350}, {-2300, 23, 0}, {-23000, 23, 0},
      {-23100, 23, 345}, {-100, 23, 345}, {-1, 23, 0},     {-7, 23, 359},  {COMMON_CYCLE, 23, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rhythm_angle(c.t, c.period), c.angle) << c.t << " / " << c.period;
  }
}

TEST_F(RhythmTest, OrdinatesAtTheTopZeroLineAndBottom) {
  // t = 575, 0 and 1725 put the Physical rhythm at 90, 0 and 270 degrees.
  const RhythmTime moments[] = {575, 0, 1725};
  const std::int32_t per_scale[] = {19, 64, 109};
  for (std::int32_t k = 1; k <= 3; ++k) {
    chart_scale = k;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rhythm_y(moments[i], 23), per_scale[i] * k) << "scale " << k << " t " << moments[i];
    }
  }
  chart_scale = 1;
  EXPECT_EQ(rhythm_value(575, 23), 1000);
  EXPECT_EQ(rhythm_y(100, 23), 64 - 11);   // 15 degrees: 45 x 259 / 1000 truncates to 11
  EXPECT_EQ(rhythm_y(-100, 23), 64 + 11);  // 345 degrees: truncation toward zero
}

// With P = 36 the moment 10a has the angle a, so every angle can be set.
TEST_F(RhythmTest, CautionBandOfEachChartScale) {
  const std::int32_t caution_to[] = {10, 8, 8};  // caution within this of 0 and 180 degrees
  for (std::int32_t k = 1; k <= 3; ++k) {
    chart_scale = k;
    const std::int32_t band = caution_to[k - 1];
    for (std::int32_t a = 0; a < 360; ++a) {
      ASSERT_EQ(rhythm_angle(10 * a, 36), a);
      const std::int32_t from_zero = std::abs(a % 180 - (a % 180 > 90 ? 180 : 0));
      const RhythmState expected = from_zero <= band ? RHYTHM_CAUTION
                                   : a < 180         ? RHYTHM_PLUS
                                                     : RHYTHM_MINUS;
      EXPECT_EQ(rhythm_state(10 * a, 36), expected) << "scale " << k << " angle " << a;
    }
  }
}

TEST_F(RhythmTest, CautionThresholdLiesBetween177And191AtScale1) {
  chart_scale = 1;
  EXPECT_EQ(rhythm_value(100, 36), 174);  // 10 degrees: disp 7, caution
  EXPECT_EQ(rhythm_state(100, 36), RHYTHM_CAUTION);
  EXPECT_EQ(rhythm_value(110, 36), 191);  // 11 degrees: disp 8, plus phase
  EXPECT_EQ(rhythm_state(110, 36), RHYTHM_PLUS);
  EXPECT_EQ(rhythm_state(-110, 36), RHYTHM_MINUS);
}

// Days since birth n, before and after birth, for each rhythm and scale: a
// caution day exactly at the listed remainders of n modulo P, otherwise plus
// in the first half of the period and minus in the second.
TEST_F(RhythmTest, CautionDayRemaindersOverSeveralCycles) {
  // With scale 1 the Intellectual rhythm also has 1 after birth and,
  // mirrored, 32 before it.
  const std::vector<std::int64_t> caution[3] = {{0, 11, 12}, {0, 14}, {0, 16, 17}};
  constexpr std::int32_t FIRST = -6 * 33 - 30;
  for (std::int32_t k = 1; k <= 3; ++k) {
    chart_scale = k;
    for (std::int32_t start = FIRST; start < 6 * 33; start += 31) {
      chart_first_day_number = BIRTH + start;
      for (std::int32_t d = 1; d <= 31; ++d) {
        day_states(d);
        const std::int64_t n = start + d - 1;
        for (std::size_t r = 0; r < 3; ++r) {
          const std::int32_t p = RHYTHM_PERIODS[r];
          const std::int64_t rem = remainder_from_zero(n, p);
          const auto& list = caution[r];
          const bool scale1_extra = k == 1 && p == 33 && rem == (n >= 0 ? 1 : 32);
          RhythmState expected = 2 * rem < p ? RHYTHM_PLUS : RHYTHM_MINUS;
          if (scale1_extra || std::find(list.begin(), list.end(), rem) != list.end()) {
            expected = RHYTHM_CAUTION;
          }
          EXPECT_EQ(rhythm_states[r], expected)
              << "scale " << k << " rhythm " << r + 1 << " n " << n;
        }
      }
    }
  }
}

TEST_F(RhythmTest, AnglesRepeatOverTheCommonCycle) {
  for (std::int32_t p : RHYTHM_PERIODS) {
    for (RhythmTime x = 0; x < COMMON_CYCLE; x += 331) {
      ASSERT_EQ(rhythm_angle(COMMON_CYCLE + x, p), rhythm_angle(x, p)) << p << ' ' << x;
      ASSERT_EQ(rhythm_angle(7 * COMMON_CYCLE + x, p), rhythm_angle(x, p)) << p << ' ' << x;
      ASSERT_EQ(rhythm_angle(-COMMON_CYCLE - x, p), rhythm_angle(-x, p)) << p << ' ' << x;
      ASSERT_EQ(rhythm_angle(-x, p), expected_angle(-x, p)) << p << ' ' << x;
    }
  }
}

// Truncating to whole degrees loses under one degree, at most 17.45 in the
// value, and the table's rounding another half.
TEST_F(RhythmTest, ValuesFollowTheSineWithinTheTruncationError) {
  for (std::int32_t p : RHYTHM_PERIODS) {
    for (RhythmTime t = -300'000; t <= 300'000; t += 173) {
      const double exact =
          1000.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(t) / (100.0 * p));
      EXPECT_NEAR(rhythm_value(t, p), exact, 18.0) << p << ' ' << t;
    }
  }
}

TEST_F(RhythmTest, BirthDateIsACautionDayOfEveryRhythm) {
  for (std::int32_t k = 1; k <= 3; ++k) {
    chart_scale = k;
    chart_first_day_number = BIRTH;
    rhythm_states = {RHYTHM_PLUS, RHYTHM_PLUS, RHYTHM_PLUS};
    day_states(1);
    EXPECT_EQ(rhythm_states, (std::array{RHYTHM_CAUTION, RHYTHM_CAUTION, RHYTHM_CAUTION}));
    for (std::int32_t p : RHYTHM_PERIODS) EXPECT_EQ(rhythm_value(0, p), 0);
  }
}

// One month's work of the chart and the diagnosis: 155 moments of each curve
// at fifths of a day and the states of each day. Every angle must mirror the
// one the same distance after birth, and no guard may be reached.
void chart_month_work(DayNumber first_day) {
  chart_first_day_number = first_day;
  const RhythmTime start = 100 * (first_day - birth_day_number);
  for (std::int32_t p : RHYTHM_PERIODS) {
    for (RhythmTime i = 0; i < 155; ++i) {
      const RhythmTime t = start + 20 * i;
      ASSERT_EQ(rhythm_angle(t, p), expected_angle(t, p)) << p << ' ' << t;
      ASSERT_EQ(rhythm_angle(t, p), (360 - rhythm_angle(-t, p)) % 360) << p << ' ' << t;
      const std::int32_t y = rhythm_y(t, p);
      ASSERT_GE(y, 19 * chart_scale);
      ASSERT_LE(y, 109 * chart_scale);
    }
  }
  for (std::int32_t d = 1; d <= 31; ++d) {
    day_states(d);
    const RhythmTime t = start + 100 * (d - 1);
    for (std::size_t r = 0; r < 3; ++r) {
      ASSERT_EQ(rhythm_states[r], rhythm_state(t, RHYTHM_PERIODS[r])) << d;
    }
  }
}

TEST_F(RhythmTest, ChartMonthTwoHundredYearsBeforeBirth) {
  for (std::int32_t k = 1; k <= 3; ++k) {
    chart_scale = k;
    chart_month_work(day_number({1756, 3, 1}));
    // Each day there has the opposite states of the day as far after birth.
    for (std::int32_t d = 1; d <= 31; ++d) {
      chart_first_day_number = day_number({1756, 3, 1});
      day_states(d);
      const auto before = rhythm_states;
      chart_first_day_number = 2 * BIRTH - day_number({1756, 3, 1}) - 2 * (d - 1);
      day_states(d);
      for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(before[r], -rhythm_states[r]) << d;
    }
  }
}

TEST_F(RhythmTest, ExtremeYearsDoNotOverflow) {
  constexpr std::int32_t MAX_YEAR = std::numeric_limits<std::int32_t>::max();
  chart_scale = 3;
  birth_day_number = day_number({1, 1, 1});
  chart_month_work(day_number({MAX_YEAR, 12, 1}));
  birth_day_number = day_number({MAX_YEAR, 12, 31});
  chart_month_work(day_number({1, 1, 1}));
  for (std::int32_t p : RHYTHM_PERIODS) {
    for (RhythmTime t :
         {std::numeric_limits<RhythmTime>::min(), std::numeric_limits<RhythmTime>::max()}) {
      const std::int32_t a = rhythm_angle(t, p);
      EXPECT_TRUE(a >= 0 && a < 360) << p << ' ' << t;
    }
  }
}

}  // namespace
