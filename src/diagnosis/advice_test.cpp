/*
 * Checks the choice of advice for every mix of states, and the bytes and screen positions of the
 * text. The selection test writes rhythm_states directly, so it needs neither a date nor a
 * machine. The display tests attach a new machine for each advice number and read its output and
 * screen.
 */
#include "diagnosis/advice.h"

#include <gtest/gtest.h>

#include "console/fatal_error.h"
#include "harness/session.h"
#include "model/rhythm.h"

namespace {

using harness::sj;

constexpr RhythmState P = RHYTHM_PLUS;
constexpr RhythmState M = RHYTHM_MINUS;
constexpr RhythmState C = RHYTHM_CAUTION;

TEST(SelectAdvice, EveryCombinationOfTheThreeStates) {
  struct Case {
    RhythmState physical, sensitive, intellectual;
    std::int32_t advice;
  };
  const Case cases[] = {
      // No caution day: one advice per mix of phases.
      {P, P, P, 1},
      {P, P, M, 2},
      {P, M, M, 3},
      {M, M, M, 4},
      {M, P, M, 5},
      {M, P, P, 6},
      {M, M, P, 7},
      {P, M, P, 8},
      // Physical alone at caution.
      {C, P, P, 9},
      {C, P, M, 9},
      {C, M, P, 9},
      {C, M, M, 9},
      // Sensitive alone.
      {P, C, P, 10},
      {P, C, M, 10},
      {M, C, P, 10},
      {M, C, M, 10},
      // Intellectual alone.
      {P, P, C, 11},
      {P, M, C, 11},
      {M, P, C, 11},
      {M, M, C, 11},
      // Two at caution.
      {C, C, P, 12},
      {C, C, M, 12},
      {C, P, C, 13},
      {C, M, C, 13},
      {P, C, C, 14},
      {M, C, C, 14},
      // All three.
      {C, C, C, 15},
  };
  // Three states for three rhythms make 3 * 3 * 3 = 27 rows. This catches a dropped row, but not
  // one entered twice.
  static_assert(std::size(cases) == 27);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.physical << " " << c.sensitive << " " << c.intellectual);
    rhythm_states = {c.physical, c.sensitive, c.intellectual};
    EXPECT_EQ(select_advice(), c.advice);
  }
}

TEST(ShowAdvice, TwoLinesInTheBoxThenTheCursorParked) {
  struct Case {
    std::int32_t advice;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {1, "心身ともに絶好調で、能力を最高に発揮できる時期。難しい課題",
       "や記録にも果敢に挑戦し達成するチャンス。"},
      // Half-width punctuation, written as it stands.
      {5, "気分的にはスッキリして､勘やアイデアを働かせるにはよい時期｡",
       "肉体的･知性的には低迷しているので､過労や睡眠不足は避ける｡"},
      {9, "発病・発熱・病状の急変等、体調の変化をきたしやすい不安定な",
       "状態。健康管理・節制につとめ、過労・睡眠不足に注意。"},
      {15, "３年に１度あるかないかの要注意日。体調・感情・知力ともに不",
       "安定な状態なので、自己管理を心掛け、事故やミスに充分注意。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advice);
    platform::TestMachine m;
    harness::attach(m, {});
    show_advice(c.advice);
    EXPECT_EQ(m.output, "\x1b[19;6H" + sj(c.first) + "\x1b[21;6H" + sj(c.second) + "\x1b[23;79H");
    // Columns 6 to 63 are the 58 columns that a first line fills.
    EXPECT_EQ(m.screen.text(19, 6, 63), c.first);
    EXPECT_EQ(m.screen.cursor_row(), 23);
    EXPECT_EQ(m.screen.cursor_column(), 79);
  }
}

TEST(ShowAdvice, EveryFirstLineFillsFiftyEightColumns) {
  for (std::int32_t p = 1; p <= 15; ++p) {
    SCOPED_TRACE(p);
    platform::TestMachine m;
    harness::attach(m, {});
    show_advice(p);
    const std::string& out = m.output;
    // The first H ends the cursor sequence for row 19, so the text starts right after it.
    const std::size_t first = out.find('H') + 1;
    const std::size_t first_end = out.find("\x1b[21;6H");
    // The sequence that moves to row 21 is 7 bytes long.
    const std::size_t second = first_end + 7;
    const std::size_t second_end = out.find("\x1b[23;79H");
    // Lengths are in output bytes, which match columns here: a full-width character takes two of
    // each, a half-width one takes one. 29 full-width characters therefore make 58.
    EXPECT_EQ(first_end - first, 58u);
    EXPECT_GE(second_end - second, 36u);
    EXPECT_LE(second_end - second, 58u);
  }
}

TEST(ShowAdvice, NumberOutsideTheTableIsAFault) {
  // These give first-line entries -1, 31 and -3, all outside 1 to 30.
  for (std::int32_t p : {0, 16, -1}) {
    SCOPED_TRACE(p);
    platform::TestMachine m;
    harness::attach(m, {});
    try {
      show_advice(p);
      // Reached only if show_advice accepts the number; the expected way out is ProgramExit.
      FAIL() << "returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    // The cursor has already moved to row 19 when the check fails, so that sequence precedes the
    // message, and no advice text does.
    EXPECT_EQ(m.output, "\x1b[19;6H" + sj("配列要素番号が異常です。\r\n\a"));
  }
}

}  // namespace
