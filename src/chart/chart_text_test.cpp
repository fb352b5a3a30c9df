/*
 * Checks which cells the row functions overwrite and which bytes they send. Every test starts from
 * rows filled with "x", so a cell left alone still shows it.
 */
#include "chart/chart_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program_state.h"
#include "harness/session.h"
#include "model/date_state.h"
#include "platform/test_machine.h"

namespace {

using harness::sj;

// A screen whose rows 16 and 24 are full of "x", to see what each operation
// overwrites.
class ChartText : public ::testing::Test {
 protected:
  platform::TestMachine m;

  // The fill goes straight into the model screen and not through the console, so the output holds
  // just what the tested function writes.
  void SetUp() override {
    platform::install(m);
    for (int row : {16, 24})
      m.screen.feed("\x1b[" + std::to_string(row) + ";1H" + std::string(80, 'x'));
  }
};

TEST_F(ChartText, BlankedRowsCoverColumns2To71) {
  clear_info_row();
  clear_guide_row();
  for (int row : {16, 24}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(m.screen.text(row, 1, 1), "x");
    // Columns 72 to 80 are the nine cells beyond the blanked stretch.
    EXPECT_EQ(m.screen.text(row, 72, 80), std::string(9, 'x'));
  }
  std::string wide;
  for (int i = 0; i < 35; ++i) wide += "　";
  EXPECT_EQ(m.screen.text(24, 2, 71), wide);
  // Row 16 mixes two single-width blanks into the double-width ones, in columns 2 and 65.
  EXPECT_EQ(m.screen.text(16, 2, 2), " ");
  EXPECT_EQ(m.screen.text(16, 65, 65), " ");
  EXPECT_EQ(m.output.substr(0, 7), "\x1b[16;2H");
  // Two cursor sequences of 7 bytes, each followed by 70 bytes of blanks: a double-width blank
  // takes two bytes, so bytes and columns agree.
  EXPECT_EQ(m.output.size(), 7u + 70 + 7 + 70);
}

TEST_F(ChartText, KeyGuideOnRow24FromColumn2) {
  show_key_guide();
  EXPECT_EQ(m.output,
            sj("\x1b[24;2H[終了]..終了   [ﾀﾌﾞ]..印刷   [空白]..翌月   [実行]..診断   [→]..解説 "));
  EXPECT_EQ(m.screen.text(24, 1, 1), "x");
  EXPECT_EQ(m.screen.text(24, 72, 72), "x");
}

TEST_F(ChartText, BirthdayLineWithTheWeekdayOfTheBirthDate) {
  birth_date = Date{1956, 2, 29};
  // Set along with the date, since the weekday is worked out from this number.
  birth_day_number = day_number(birth_date);
  show_birthday_line();
  EXPECT_EQ(m.output, sj("\x1b[16;3H1956年 2月 29日(水) 生まれ"));
}
}  // namespace
