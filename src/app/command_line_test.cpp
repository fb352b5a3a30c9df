/*
 * Whole sessions run on different command tails, and the tests then read the screen, the output
 * and the global state that parsing left behind. No keys are scripted, so a session with an
 * accepted tail also ends with status 1, when the keyboard ends. Status alone therefore can't tell
 * acceptance from refusal; the usage text and entry_state do.
 */
#include <gtest/gtest.h>

#include "app/start_up.h"
#include "core/program_state.h"
#include "harness/session.h"
#include "model/date_state.h"

namespace {

using harness::sj;

const std::string USAGE =
    sj("★パラメータが異常です。　例) A>TOV 24  1956,3,1 \r\n"
       "　　　　　　　　　　　　　　　　　[ﾄﾞｯﾄ][誕生日]\x1b[0v\r\n\a");

TEST(UsageError, MalformedBirthDatesPrintTheUsageTextAndExit1) {
  // The first number above 100 is the year and makes month and day mandatory, so 1956 alone fails
  // on an empty month word. In the last tail the full-width minus makes the month -3, below 1.
  for (const char* tail : {"1956", "1956,13,1", "1956,0,1", "1956,3,32", "1956,3,0", "1956,3",
                           "24 1956,x,1", "1956,3,99999999999", "１９５６　－３ 1"}) {
    SCOPED_TRACE(tail);
    auto r = harness::run_session({.command_tail = tail});
    EXPECT_EQ(r->status, 1);
    // Only the cursor-off of the main loop's top precedes it.
    EXPECT_EQ(r->machine.output, "\x1b[1v" + USAGE);
    EXPECT_EQ(r->machine.graphics.size(), 0u);
  }
}

TEST(UsageError, SecondLineStandsUnderTheExample) {
  auto r = harness::run_session({.command_tail = "1956"});
  EXPECT_EQ(r->text(1, 1, 49), "★パラメータが異常です。　例) A>TOV 24  1956,3,1 ");
  // Half-width kana take one column each, so this word fills columns 35 to 40, under the 24 at 37
  // and 38.
  EXPECT_EQ(r->text(2, 35, 40), "[ﾄﾞｯﾄ]");
  EXPECT_EQ(r->text(1, 37, 38), "24");
}

struct CommandLineCase {
  const char* tail;
  DotMode mode;
  Date birth;  // month 0: none
};

TEST(ParseCommandLine, ModesAndBirthDates) {
  // Dot words must match exactly: 024 leaves DOT_16, but as a number up to 100 it is skipped in
  // the search for the year. A word that is no number, such as 1956/3/1, ends the search without a
  // date.
  const CommandLineCase cases[] = {
      {"", DOT_16, {0, 0, 0}},
      {"24  1956,3,1", DOT_24, {1956, 3, 1}},
      {"1956 3 1", DOT_16, {1956, 3, 1}},
      {"8、1956、3、1", DOT_8, {1956, 3, 1}},
      {"24，1956，3，1", DOT_24, {1956, 3, 1}},
      {"30　1956 3 1", DOT_30, {1956, 3, 1}},
      {"25､1956､3､1", DOT_25, {1956, 3, 1}},
      {"２４ 1956,3,1", DOT_16, {1956, 3, 1}},
      {"24 25 30 1956,3,1", DOT_24, {1956, 3, 1}},
      {"56,3,1", DOT_16, {0, 0, 0}},
      {"24", DOT_24, {0, 0, 0}},
      {"1956,2,30", DOT_16, {1956, 2, 30}},
      {"1956,3,1,7", DOT_16, {1956, 3, 1}},
      {"-1956,3,1", DOT_16, {0, 0, 0}},
      {"1956/3/1", DOT_16, {0, 0, 0}},
      {"024 1956,3,1", DOT_16, {1956, 3, 1}},
      {"１９５６　３　1", DOT_16, {1956, 3, 1}},
      {"\t8\t101\t12\t31", DOT_8, {101, 12, 31}},
      {"99999999999 1956,3,1", DOT_16, {0, 0, 0}},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.tail);
    auto r = harness::run_session({.command_tail = c.tail});
    EXPECT_EQ(r->status, 1);  // the keyboard ends
    EXPECT_EQ(dot_mode, c.mode);
    EXPECT_EQ(chart_scale, std::min<std::int32_t>(c.mode, 3));
    EXPECT_EQ(half_row, 4 * chart_scale);
    EXPECT_EQ(r->machine.dot_mode, c.mode);
    // parse_command_line sets the date only after month and day pass, so rows without one expect
    // zeros here.
    EXPECT_EQ(birth_date.year, c.birth.year);
    EXPECT_EQ(birth_date.month, c.birth.month);
    EXPECT_EQ(birth_date.day, c.birth.day);
    EXPECT_EQ(entry_state == ENTRY_CONFIRMED, c.birth.month != 0);
  }
}

}  // namespace
