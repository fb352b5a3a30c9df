/*
 * Runs the diagnosis dialog with scripted keys and checks the screen, the raw output and the
 * shared diag_date. run_dialog sets all the state the dialog reads, then calls it and notes how it
 * ended. A script without a final ESC stops the dialog while it waits for a key, which leaves the
 * box on the screen to be examined. Counting the prompt and the box colour in the output tells how
 * often the dialog asked and how often it diagnosed.
 */
#include "diagnosis/diagnosis_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/fatal_error.h"
#include "core/program_state.h"
#include "harness/session.h"
#include "model/date_state.h"

namespace {

using harness::Script;
using harness::sj;

// The cursor move is part of the text, so a match means a prompt written at its proper place.
const std::string PROMPT = "\x1b[18;14H" + sj("◆ 診断する日はいつ？　　[終了]..終了");
const std::string TODAY_HINT = "\x1b[19;39H" + sj("[実行]..今日");
const char* const BOX_TOP = "  %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%";
const char* const BOX_SIDE = "  %　　　   　　　　　　 　　　　　　　　　　　　　　　　　　　　%";
const char* const BOX_BOTTOM = "  %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%% Hit Any Key %%%%";
const char* const AREA_BLANK =
    "　　　　　　     　　　　　 　　　　　　　　　　　　　　　　　　　　　　　　   ";

// The chart of 2026-12 is the current month: the test machine's date is
// Monday 2026-12-21.
constexpr ChartMonth CURRENT_MONTH{2026, 12};
constexpr Date BIRTH{1956, 3, 1};

struct Dialog {
  // Held by pointer, so the machine keeps its address when the Dialog is returned.
  std::unique_ptr<platform::TestMachine> m;
  bool returned;  // left with ESC; otherwise the keyboard ended while it waited
};

// Runs the dialog for one birth date and chart month with a script of keys.
Dialog run_dialog(Date birth, ChartMonth month, const Script& script) {
  Dialog d{std::make_unique<platform::TestMachine>(), false};
  harness::attach(*d.m, {.script = script});
  const platform::SystemDate now = d.m->date;
  // The dialog compares chart_month with today, so today has to agree with the machine's date.
  today = Today{now.year, now.month, now.day, now.weekday};
  chart_scale = 2;
  birth_day_number = day_number(birth);
  chart_month = month;
  chart_first_day_number = day_number({month.year, month.month, 1});
  chart_month_length = month_length(month.year, month.month);
  // When the keys run out, ProgramExit comes out of the wait with status 1 and returned stays
  // false.
  try {
    diagnosis_dialog();
    d.returned = true;
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  return d;
}

// The text of a row from a column, as wide as the expected text.
std::string shown(const platform::TestMachine& m, int row, int column, const std::string& text) {
  // The width is taken from the encoded text, where a full-width character has two bytes and also
  // fills two columns.
  const int width = static_cast<int>(sj(text).size());
  return m.screen.text(row, column, column + width - 1);
}

std::size_t count_of(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  // The search goes on one byte after each match, so overlapping matches would be counted
  // separately.
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

TEST(DiagnosisDialog, CurrentMonthTakesTodayForEveryEntryOutsideOneTo31) {
  // None of these gives a number from 1 to 31, and in the current month that means today, the
  // 21st.
  for (const char* entry : {"\r", "0\r", "32\r", "-5\r", "abc\r"}) {
    SCOPED_TRACE(entry);
    const Dialog d = run_dialog(BIRTH, CURRENT_MONTH, Script().type(entry));
    ASSERT_FALSE(d.returned);
    const auto& m = *d.m;
    EXPECT_EQ(count_of(m.output, PROMPT), 1u);
    EXPECT_EQ(count_of(m.output, TODAY_HINT), 1u);
    EXPECT_EQ(diag_date, 21);
    EXPECT_EQ(shown(m, 17, 10, " 21 日(月)を診断します "), " 21 日(月)を診断します ");
    // From 1 March 1956 to 21 December 2026 are 25862 days, and the birth date itself counts as
    // day 1.
    EXPECT_EQ(shown(m, 17, 44, " 生後 25863日目 "), " 生後 25863日目 ");
    // Physical plus, Sensitive and Intellectual minus.
    EXPECT_EQ(m.screen.text(19, 6, 63),
              "肉体的には好調だが、忍耐力や集中力はやや低調な時期。トレー");
    EXPECT_EQ(m.screen.text(21, 6, 45), "ニングなどに適するが、体力の過信は禁物。");
  }
}

TEST(DiagnosisDialog, AnotherMonthAsksAgainWithoutTheTodayHint) {
  // November 2026 begins on a Sunday, so its day 5 is a Thursday.
  const Dialog d = run_dialog(
      BIRTH, {2026, 11}, Script().type("\r").type("0\r").type("32\r").type("abc\r").type("5\r"));
  ASSERT_FALSE(d.returned);
  const auto& m = *d.m;
  // Four refused entries and the accepted 5 make five prompts.
  EXPECT_EQ(count_of(m.output, PROMPT), 5u);
  EXPECT_EQ(count_of(m.output, sj("[実行]..今日")), 0u);
  EXPECT_EQ(count_of(m.output, "\x1b[35m"), 1u);
  EXPECT_EQ(shown(m, 17, 10, " 5 日(木)を診断します "), " 5 日(木)を診断します ");
  // 5 November is 46 days before 21 December, so the count is 25863 - 46.
  EXPECT_EQ(shown(m, 17, 44, " 生後 25817日目 "), " 生後 25817日目 ");
}

TEST(DiagnosisDialog, LifeDayCountAroundTheBirthDate) {
  struct Case {
    const char* entry;
    const char* count;
  };
  // The count is the entry - 17 + 1: the 17th gives 1, the 16th gives 0 and the 10th gives -6.
  const Case cases[] = {
      {"17\r", " 生後 1日目 "},
      {"18\r", " 生後 2日目 "},
      {"16\r", " 生後 0日目 "},
      {"10\r", " 生後 -6日目 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const Dialog d = run_dialog({1990, 5, 17}, {1990, 5}, Script().type(c.entry));
    EXPECT_EQ(shown(*d.m, 17, 44, c.count), c.count);
  }
  // The birth date is a caution day of all three rhythms.
  const Dialog d = run_dialog({1990, 5, 17}, {1990, 5}, Script().type("17\r"));
  EXPECT_EQ(d.m->screen.text(19, 6, 63),
            "３年に１度あるかないかの要注意日。体調・感情・知力ともに不");
  EXPECT_EQ(d.m->screen.text(21, 6, 63),
            "安定な状態なので、自己管理を心掛け、事故やミスに充分注意。");
}

TEST(DiagnosisDialog, LifeDayCountBeyond32Bits) {
  // The dialogs accept any positive year; this count exceeds 2^31.
  const Dialog d = run_dialog({1, 1, 1}, {6000000, 1}, Script().type("1\r"));
  // The day number and its printing must therefore hold more than a signed 32-bit value.
  EXPECT_EQ(shown(*d.m, 17, 44, " 生後 2191454635日目 "), " 生後 2191454635日目 ");
}

TEST(DiagnosisDialog, DayPastTheMonthEndIsTheDayOfTheNextMonth) {
  // Day 31 is the first of April plus 30 days, which is 1 May, so both runs must show the same
  // count and advice.
  const Dialog past = run_dialog(BIRTH, {2001, 4}, Script().type("31\r"));
  const Dialog next = run_dialog(BIRTH, {2001, 5}, Script().type("1\r"));
  // diag_date is shared by both runs and holds the entry of the later one.
  EXPECT_EQ(diag_date, 1);
  // 1 May 2001 is a Tuesday.
  EXPECT_EQ(shown(*past.m, 17, 10, " 31 日(火)を診断します "), " 31 日(火)を診断します ");
  // Row 17 is compared from column 44 on, because the headings before it name different day
  // numbers.
  EXPECT_EQ(past.m->screen.text(17, 44, 79), next.m->screen.text(17, 44, 79));
  for (int row = 18; row <= 23; ++row) {
    EXPECT_EQ(past.m->screen.row_text(row), next.m->screen.row_text(row)) << row;
  }
}

TEST(DiagnosisDialog, MagentaBoxThenHeadingInNormalColoursAndCursorParked) {
  const Dialog d = run_dialog(BIRTH, CURRENT_MONTH, Script().type("21\r"));
  const auto& m = *d.m;
  // The colour is set before the cursor moves. The expected text runs on without a gap to the
  // cursor move for the first advice line, so nothing else may be written in between.
  std::string box = "\x1b[35m\x1b[17;0H" + sj(BOX_TOP) + "\r\n";
  for (int i = 0; i < 5; ++i) box += sj(BOX_SIDE) + "\r\n";
  box += sj(BOX_BOTTOM) + "\x1b[0m";
  box += "\x1b[17;10H " + std::string("21") + sj(" 日(月)を診断します ");
  box += "\x1b[17;44H" + sj(" 生後 25863日目 ") + "\x1b[19;6H";
  EXPECT_NE(m.output.find(box), std::string::npos);
  EXPECT_EQ(m.screen.text(23, 1, 66), BOX_BOTTOM);
  EXPECT_EQ(m.screen.text(20, 1, 66), BOX_SIDE);
  EXPECT_EQ(m.screen.text(17, 1, 9), "  %%%%%%%");
  EXPECT_EQ(m.screen.cell(17, 3).attributes.foreground, 35);
  EXPECT_EQ(m.screen.cell(23, 66).attributes.foreground, 35);
  EXPECT_EQ(m.screen.cell(17, 11).attributes.foreground, 0);
  EXPECT_EQ(m.screen.cell(19, 6).attributes.foreground, 0);
  // Once the advice is written the cursor rests near the end of the bottom box row, away from the
  // text.
  EXPECT_EQ(m.screen.cursor_row(), 23);
  EXPECT_EQ(m.screen.cursor_column(), 79);
}

TEST(DiagnosisDialog, AnyKeyAsksAgainAndEscLeaves) {
  // The space closes the first box and leads to a second question; the ESC at the second box ends
  // the dialog.
  const Dialog d = run_dialog(BIRTH, {2026, 11}, Script().type("5\r ").type("6\r\x1b"));
  ASSERT_TRUE(d.returned);
  const auto& m = *d.m;
  EXPECT_EQ(count_of(m.output, PROMPT), 2u);
  EXPECT_EQ(count_of(m.output, "\x1b[35m"), 2u);
  EXPECT_NE(m.output.find(sj(" 6 日(金)を診断します ")), std::string::npos);
  // Each diagnosis ends with the area blanked: once at the start, once per key.
  EXPECT_EQ(count_of(m.output, "\x1b[17;0H" + sj(AREA_BLANK)), 3u);
  EXPECT_TRUE(m.output.ends_with(sj(AREA_BLANK) + "\r\n"));
  for (int row = 17; row <= 23; ++row) {
    // The blanking text is 79 columns wide; column 80 was blank already.
    EXPECT_EQ(m.screen.row_text(row), std::string(AREA_BLANK) + " ") << row;
  }
}

TEST(DiagnosisDialog, EscInTheFieldLeavesWithoutABox) {
  // The day range is tested before input_cancelled, so no box appears only if ESC also discards
  // the typed 12.
  const Dialog d = run_dialog(BIRTH, CURRENT_MONTH, Script().type("12\x1b"));
  ASSERT_TRUE(d.returned);
  EXPECT_EQ(count_of(d.m->output, PROMPT), 1u);
  EXPECT_EQ(count_of(d.m->output, "\x1b[35m"), 0u);
}

TEST(ClearDiagnosisArea, BlanksRows17To23FromColumn1) {
  platform::TestMachine m;
  harness::attach(m, {});
  for (int row = 16; row <= 24; ++row) {
    // Filling rows 16 to 24 makes the limits visible: the neighbouring rows and column 80 must
    // keep their x.
    m.console_write("\x1b[" + std::to_string(row) + ";1H" + std::string(80, 'x'));
  }
  m.output.clear();
  clear_diagnosis_area();
  std::string expected = "\x1b[17;0H";
  for (int i = 0; i < 7; ++i) expected += sj(AREA_BLANK) + "\r\n";
  EXPECT_EQ(m.output, expected);
  for (int row = 17; row <= 23; ++row) {
    EXPECT_EQ(m.screen.row_text(row), std::string(AREA_BLANK) + "x") << row;
  }
  EXPECT_EQ(m.screen.row_text(16), std::string(80, 'x'));
  EXPECT_EQ(m.screen.row_text(24), std::string(80, 'x'));
}

}  // namespace
