/*
 * Checks the caution-day box as it appears on the screen and as raw bytes. summary_of attaches a
 * new machine, sets the shared birth and chart state by hand and calls show_caution_days, so a
 * case needs no dialog or key. The first test compares box rows and final caution columns over
 * several months; the second fixes the order and colours of the output.
 */
#include "diagnosis/caution_days.h"

#include <gtest/gtest.h>

#include <array>

#include "core/program_state.h"
#include "harness/session.h"
#include "model/date_state.h"

namespace {

using harness::sj;

const char* const BOX_TOP = " *･････   月の要注意日 ･････*";
const char* const BOX_BOTTOM = " *･･････････････････････････*";
const char* const BOX_ROWS[] = {
    " : 身体　　　　　　　  　　 :",
    " : 感情　　　　　　　　　　 :",
    " : 知性　　　　　　　　　　 :",
};

struct Case {
  const char* name;
  Date birth;
  ChartMonth month;
  std::int32_t scale;
  std::array<const char*, 4> rows;  // rows 18 to 21 as the screen shows them
  // The number of days in each rhythm's row, from which the final caution_column follows.
  std::array<std::int32_t, 3> listed;
};

// The summary written on a fresh machine for one birth date and chart month.
std::unique_ptr<platform::TestMachine> summary_of(const Case& c) {
  auto m = std::make_unique<platform::TestMachine>();
  harness::attach(*m, {});
  chart_scale = c.scale;
  birth_day_number = day_number(c.birth);
  chart_month = c.month;
  // The day numbers must belong to the same month as chart_month, since the rhythm states are
  // worked out from them.
  chart_first_day_number = day_number({c.month.year, c.month.month, 1});
  chart_month_length = month_length(c.month.year, c.month.month);
  show_caution_days();
  return m;
}

TEST(CautionDays, EachRhythmsDaysRightAlignedInTheYellowBox) {
  // In the first case the birth date, the 17th, is in all three rows; the physical row also has
  // the days 11 and 12 before and after it, 5, 6, 28 and 29. The second and third cases share
  // their dates and differ in the scale alone: the 31st is a caution day of the third rhythm at
  // scale 1 but not at scale 2.
  const Case cases[] = {
      {"birth date in the month",
       {1990, 5, 17},
       {1990, 5},
       2,
       {" *･････ 5 月の要注意日 ･････*", " : 身体　 5　 6　17　28　29 :",
        " : 感情　 3　17　31　　　　 :", " : 知性　 1　17　　　　　　 :"},
       {5, 3, 2}},
      {"day 1 four days after birth",
       {1990, 4, 27},
       {1990, 5},
       2,
       {" *･････ 5 月の要注意日 ･････*", " : 身体　 8　 9　20　31　　 :",
        " : 感情　11　25　　　　　　 :", " : 知性　13　14　30　　　　 :"},
       {4, 2, 3}},
      {"the same at chart scale 1",
       {1990, 4, 27},
       {1990, 5},
       1,
       {" *･････ 5 月の要注意日 ･････*", " : 身体　 8　 9　20　31　　 :",
        " : 感情　11　25　　　　　　 :", " : 知性　13　14　30　31　　 :"},
       {4, 2, 4}},
      {"a month of 30 days",
       {1990, 4, 27},
       {1990, 6},
       2,
       {" *･････ 6 月の要注意日 ･････*", " : 身体　 1　12　23　24　　 :",
        " : 感情　 8　22　　　　　　 :", " : 知性　15　16　　　　　　 :"},
       {4, 2, 2}},
      {"December",
       {1956, 3, 1},
       {2026, 12},
       3,
       {" *･････ 12月の要注意日 ･････*", " : 身体　11　22　23　  　　 :",
        " : 感情　 3　17　31　　　　 :", " : 知性　14　15　31　　　　 :"},
       {3, 3, 3}},
      {"March",
       {1956, 3, 1},
       {2027, 3},
       3,
       {" *･････ 3 月の要注意日 ･････*", " : 身体　 1　 2　13　24　25 :",
        " : 感情　11　25　　　　　　 :", " : 知性　 7　23　24　　　　 :"},
       {5, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = summary_of(c);
    for (int row = 18; row <= 21; ++row) {
      // The box is 29 columns wide.
      EXPECT_EQ(m->screen.text(row, 1, 29), c.rows[static_cast<std::size_t>(row - 18)]) << row;
    }
    EXPECT_EQ(m->screen.text(22, 1, 29), BOX_BOTTOM);
    for (std::size_t r = 0; r < 3; ++r) {
      // Five listed days leave the column at 6 + 4 * 5 = 26, where the fifth was written.
      EXPECT_EQ(caution_column[r], 6 + 4 * c.listed[r]) << r;
    }
  }
}

TEST(CautionDays, BoxInYellowThenMonthAndDaysInNormalColours) {
  const Case c{"", {1990, 4, 27}, {1990, 5}, 2, {}, {}};
  const auto m = summary_of(c);
  std::string box = "\x1b[18;1H\x1b[33m" + sj(BOX_TOP) + "\r\n";
  for (const char* row : BOX_ROWS) box += sj(row) + "\r\n";
  box += sj(BOX_BOTTOM) + "\r\n\x1b[0m";
  // The box goes out whole, with its month still blank. The month and the days follow in date
  // order, so the cursor jumps between the rhythm rows.
  EXPECT_EQ(m->output.substr(0, box.size()), box);
  // Day 8 is Physical's first caution day, 9 its second, 11 Sensitive's first.
  EXPECT_EQ(m->output.substr(box.size()),
            "\x1b[18;9H5\x1b[19;10H 8\x1b[19;14H 9\x1b[20;10H11\x1b[21;10H13\x1b[21;14H14"
            "\x1b[19;18H20\x1b[20;14H25\x1b[21;18H30\x1b[19;22H31");
  EXPECT_EQ(m->screen.cell(18, 2).attributes.foreground, 33);
  EXPECT_EQ(m->screen.cell(22, 29).attributes.foreground, 33);
  EXPECT_EQ(m->screen.cell(18, 9).attributes.foreground, 0);
  EXPECT_EQ(m->screen.cell(19, 11).attributes.foreground, 0);
  // The colour reset must come before the numbers, and nothing may stay set for later output.
  EXPECT_EQ(m->screen.attributes(), platform::Attributes{});
}

}  // namespace
