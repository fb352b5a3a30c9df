/*
 * Plays scripted keys through whole sessions of the program on a simulated machine and checks the
 * dialogs that ask for the birthday and the month before the chart appears. Most tests call run
 * with a command tail and keys, then compare the screen, the cursor and the exact console bytes in
 * the result. They also read variables such as birth_date, chart_month and entry_state, which the
 * session leaves set outside the result. Those describe the latest session only, so they have to
 * be checked before the next run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/start_up.h"
#include "harness/session.h"
#include "model/date_state.h"

namespace {

using harness::Script;
using harness::sj;

// A farewell and a script that runs out give the same status, so tests that must tell them apart
// also look for the farewell text.
constexpr int QUIT_STATUS = 1;  // also the status when the script runs out

// A script that stops inside a dialog leaves the screen as the last key made it, which is how the
// tests inspect a field still waiting for input.
std::unique_ptr<harness::Result> run(const std::string& tail, const std::string& keys) {
  return harness::run_session({.command_tail = tail, .script = Script().type(keys)});
}

// The console bytes from the last occurrence of `from` on.
std::string output_from(const harness::Result& r, const std::string& from) {
  // The last occurrence counts because prompts are written again after a restart. Text that was
  // never written gives an empty string, so comparing with "" asks whether it was written at all.
  const std::size_t at = r.machine.output.rfind(from);
  return at == std::string::npos ? "" : r.machine.output.substr(at);
}

// n full-width spaces.
std::string wide_blanks(int n) {
  // Each of these spaces fills two columns, so wide_blanks(3) covers 6.
  std::string s;
  for (int i = 0; i < n; ++i) s += "　";
  return s;
}

// Searches all the output rather than the screen, so a farewell that was cleared later would still
// be found.
bool shows_farewell(const harness::Result& r) {
  return r.machine.output.find(sj("★☆★☆")) != std::string::npos;
}

// Stricter than shows_farewell: the text must still stand on row 10, and the cursor move to row
// 22, the line end and the bell must be the very last output.
bool ended_with_farewell(const harness::Result& r) {
  return r.text(10, 25, 52) == "★☆★☆　ま た ね　☆★☆★" &&
         r.machine.output.ends_with(sj("\x1b[22;1H\x1b[0v\r\n\a"));
}

bool same_date(const Date& a, const Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

const std::string CONFIRMATION_HEADING = "◆ あなたの誕生日は、　　　　　　　　　";
const std::string CONFIRMATION_KEYS = "◇[実行]..確認    ◇[空白]..再入力　　";
// The prompt is 37 columns wide, 14 to 50, trailing blanks included. The hint written at column 39
// therefore replaces its last 12 columns, which gives the row constants below.
const std::string BIRTHDAY_PROMPT = "◆ あなたの誕生日は？　　　　　　　　";
const std::string MONTH_PROMPT = "◆ 調べたいのは？　　　　　　　　　　";
// Row 16, columns 14 to 50, once the key hint is written over the prompt.
const std::string BIRTHDAY_ROW = "◆ あなたの誕生日は？　　[終了]..終了";
const std::string MONTH_ROW = "◆ 調べたいのは？　　　　[実行]..今月";
// Row 18, columns 14 to 53, when the year is asked in a blanked area.
const std::string YEAR_ROW = wide_blanks(3) + "西暦年　" + wide_blanks(13);
// 20 full-width spaces are the 40 columns from 14 to 53, the width that the dialogs blank on rows
// 18 to 20.
const std::string AREA_ROW = wide_blanks(20);

TEST(BirthdayConfirmation, ShowsTheCommandLineBirthdayAtItsRowsAndColumns) {
  auto r = run("24 1956,3,1", "");
  EXPECT_EQ(r->text(16, 14, 52), CONFIRMATION_HEADING);
  EXPECT_EQ(r->text(18, 20, 42), "1956 年 3 月 1 日です。");
  EXPECT_EQ(r->text(20, 14, 51), CONFIRMATION_KEYS);
  // output_from runs to the end of the output, so equality also shows that nothing follows the key
  // line while the confirmation waits.
  EXPECT_EQ(output_from(*r, sj("\x1b[16;14H◆")),
            sj("\x1b[16;14H" + CONFIRMATION_HEADING + "\x1b[18;20H1956 年 3 月 1 日です。" +
               "\x1b[20;14H" + CONFIRMATION_KEYS));
}

TEST(BirthdayConfirmation, CrConfirmsAndAnEmptyYearTakesTheCurrentMonth) {
  auto r = run("24 1956,3,1", "\r\r");
  EXPECT_EQ(r->status, QUIT_STATUS);  // the script ran out on the chart screen
  EXPECT_TRUE(same_date(birth_date, {1956, 3, 1}));
  // The expected number comes from day_number too, so this checks which date was converted, not
  // the conversion itself.
  EXPECT_EQ(birth_day_number, day_number({1956, 3, 1}));
  // No date is set for this session, so the month is that of the harness's default start-up date.
  EXPECT_EQ(chart_month.year, 2026);
  EXPECT_EQ(chart_month.month, 12);
  EXPECT_TRUE(same_date(work_date, {2026, 12, 1}));
  EXPECT_EQ(chart_first_day_number, day_number({2026, 12, 1}));
  EXPECT_EQ(entry_state, ENTRY_CONFIRMED);
  // After the confirmation the area is blanked; the month dialog follows.
  const std::string area = "　　　　　　　　　　　　　　　　　　　　";
  // One search string for the whole sequence: it matches only if the blanking, the prompt, the
  // empty year, the announcement and the screen clear follow each other with nothing between.
  EXPECT_NE(output_from(*r, sj("\x1b[18;14H" + area + "\x1b[19;14H" + area + "\x1b[20;14H" + area +
                               "\x1b[16;14H" + MONTH_PROMPT + "\x1b[16;39H[実行]..今月" +
                               "\x1b[18;20H西暦年　\x1b[0v\r\n\x1b[1v" +
                               "\x1b[18;20H2026 年 12 月を調べます。\x1b[2J")),
            "");
}

TEST(BirthdayConfirmation, AnyOtherKeyAsksForTheFields) {
  for (const char* key : {" ", "a", "\t"}) {
    SCOPED_TRACE(int{key[0]});
    auto r = run("24 1956,3,1", key);
    EXPECT_EQ(entry_state, ENTRY_BIRTHDAY);
    // The heading is turned into the prompt by one character: from column 14, the mark and space
    // take 3 columns and the eight characters after them 16, so the comma at column 33 becomes a
    // question mark.
    EXPECT_NE(output_from(*r, sj("\x1b[16;33H？\x1b[18;14H")), "");
    EXPECT_EQ(r->text(16, 14, 50), BIRTHDAY_ROW);
    EXPECT_EQ(r->text(18, 14, 53), YEAR_ROW);
    EXPECT_EQ(r->text(19, 14, 53), AREA_ROW);
    EXPECT_EQ(r->text(20, 14, 53), AREA_ROW);
    // The label starts at column 20 and takes 8 columns, so typing begins at 28.
    EXPECT_EQ(r->machine.screen.cursor_row(), 18);
    EXPECT_EQ(r->machine.screen.cursor_column(), 28);
    EXPECT_TRUE(r->machine.screen.cursor_visible());
  }
}

TEST(BirthdayConfirmation, EscEndsTheProgram) {
  for (const char* keys : {"\x1b", " \r\x1b"}) {  // also when reopened from the year
    SCOPED_TRACE(keys);
    auto r = run("24 1956,3,1", keys);
    EXPECT_EQ(r->status, QUIT_STATUS);
    EXPECT_TRUE(ended_with_farewell(*r));
  }
}

TEST(BirthdayFields, TypedBirthdayWritesEachFieldAtItsPlace) {
  auto r = run("", "1990\r4\r15\r");
  EXPECT_TRUE(same_date(birth_date, {1990, 4, 15}));
  EXPECT_EQ(birth_day_number, day_number({1990, 4, 15}));
  EXPECT_EQ(entry_state, ENTRY_MONTH);  // the month dialog waits for its year
  const std::string area = "　　　　　　　　　　　　　　　　　　　　";
  // Each field is its label, ESC[0v, the echoed digits, a line end and ESC[1v. The hint is blanked
  // once the year is accepted, and the three rows once the day is. The output ends at the month
  // dialog's year label, where the script runs out.
  EXPECT_EQ(
      output_from(*r, sj("\x1b[16;14H◆ あなたの誕生日は？")),
      sj("\x1b[16;14H" + BIRTHDAY_PROMPT + "\x1b[16;39H[終了]..終了" +
         "\x1b[18;20H西暦年　\x1b[0v1990\r\n\x1b[1v" + "\x1b[16;39H　　　　　　　　" +
         "\x1b[19;20H　　月　\x1b[0v4\r\n\x1b[1v" + "\x1b[20;20H　　日　\x1b[0v15\r\n\x1b[1v" +
         "\x1b[18;14H" + area + "\x1b[19;14H" + area + "\x1b[20;14H" + area + "\x1b[16;14H" +
         MONTH_PROMPT + "\x1b[16;39H[実行]..今月\x1b[18;20H西暦年　\x1b[0v"));
}

TEST(BirthdayFields, DayFieldWaitsAtColumn28AfterTheHintIsBlanked) {
  auto r = run("", "1990\r4\r");
  // The blanks over the hint run from column 39 to 54, four columns past its end.
  EXPECT_EQ(r->text(16, 14, 54), "◆ あなたの誕生日は？" + wide_blanks(10));
  EXPECT_EQ(r->text(18, 20, 31), "西暦年　1990");
  EXPECT_EQ(r->text(19, 20, 28), "　　月　4");
  EXPECT_EQ(r->text(20, 20, 27), "　　日　");
  EXPECT_EQ(r->machine.screen.cursor_row(), 20);
  EXPECT_EQ(r->machine.screen.cursor_column(), 28);
}

// 56 stays the year 56 and February 31 is kept as typed. Full-width digits count like ASCII ones.
TEST(BirthdayFields, YearsAreTakenLiterallyAndDaysUpTo31InEveryMonth) {
  const struct {
    const char* keys;
    Date date;
  } cases[] = {
      {"1\r1\r1\r", {1, 1, 1}},
      {"56\r12\r31\r", {56, 12, 31}},
      {"58000\r6\r30\r", {58000, 6, 30}},
      {"1956\r2\r31\r", {1956, 2, 31}},
      {"１９５６\r２\r２９\r", {1956, 2, 29}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    run("", c.keys);
    EXPECT_TRUE(same_date(birth_date, c.date));
    EXPECT_EQ(birth_day_number, day_number(c.date));
  }
}

// A rejected month or day blanks the three rows and asks again from the year.
TEST(DateFields, RejectedMonthOrDayRestartsAtTheYearWithTheRowsBlank) {
  // In the last three cases the first CR confirms the command-line birthday, so the rejection
  // happens in the month dialog, with its own hint. ESC at a month or day is a rejection too and
  // does not end the program.
  const struct {
    const char* tail;
    const char* keys;
    const char* hint;
  } cases[] = {
      {"", "1990\r0\r", "[終了]..終了"},
      {"", "1990\r13\r", "[終了]..終了"},
      {"", "1990\r-1\r", "[終了]..終了"},
      {"", "1990\rx\r", "[終了]..終了"},
      {"", "1990\r\r", "[終了]..終了"},
      {"", "1990\r\x1b", "[終了]..終了"},
      {"", "1990\r4\r0\r", "[終了]..終了"},
      {"", "1990\r4\r32\r", "[終了]..終了"},
      {"", "1990\r4\r\x1b", "[終了]..終了"},
      {"24 1956,3,1", "\r2000\r0\r", "[実行]..今月"},
      {"24 1956,3,1", "\r2000\r13\r", "[実行]..今月"},
      {"24 1956,3,1", "\r2000\r\x1b", "[実行]..今月"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    auto r = run(c.tail, c.keys);
    // The hint was blanked when the year was accepted, so seeing it again shows that the dialog
    // restarted.
    EXPECT_EQ(r->text(16, 39, 50), c.hint);
    EXPECT_EQ(r->text(18, 14, 53), YEAR_ROW);
    EXPECT_EQ(r->text(19, 14, 53), AREA_ROW);
    EXPECT_EQ(r->text(20, 14, 53), AREA_ROW);
    EXPECT_EQ(r->machine.screen.cursor_row(), 18);
    EXPECT_EQ(r->machine.screen.cursor_column(), 28);
    EXPECT_FALSE(shows_farewell(*r));
  }
}

TEST(DateFields, AcceptsTheFieldsTypedAfterARejection) {
  run("", "1990\r13\r1991\r5\r32\r1992\r6\r7\r");
  EXPECT_TRUE(same_date(birth_date, {1992, 6, 7}));
  EXPECT_EQ(entry_state, ENTRY_MONTH);
}

TEST(BirthdayFields, EscAtTheYearEndsTheProgram) {
  // In the last case the month 13 is rejected and the empty year asks again, since no birthday is
  // known; only then does ESC end the program.
  for (const char* keys : {"\x1b", "19\x1b", "1990\r13\r\x1b"}) {
    SCOPED_TRACE(keys);
    auto r = run("", keys);
    EXPECT_EQ(r->status, QUIT_STATUS);
    EXPECT_TRUE(ended_with_farewell(*r));
  }
}

// Without a known birthday an empty year only asks again; with one it opens
// the confirmation.
TEST(BirthdayFields, EmptyYearAsksAgainOrOpensTheConfirmation) {
  for (const std::string typed : {"", "0", "-5", "abc", " 12"}) {
    SCOPED_TRACE(typed);
    auto none = run("", typed + "\r");
    // Month 0 means no birthday is known. From the second pass on, the session before this one had
    // left March 1956, so a new session must reset it.
    EXPECT_EQ(birth_date.month, 0);
    EXPECT_EQ(none->text(16, 14, 50), BIRTHDAY_ROW);
    // Row 18 is not blanked: the label is written again over the same place.
    EXPECT_EQ(none->text(18, 20, 27 + static_cast<int>(typed.size())), "西暦年　" + typed);
    EXPECT_EQ(none->machine.screen.cursor_row(), 18);
    EXPECT_EQ(none->machine.screen.cursor_column(), 28);
    EXPECT_FALSE(shows_farewell(*none));

    // The leading space declines the confirmation; what follows goes into the year field.
    auto known = run("24 1956,3,1", " " + typed + "\r");
    EXPECT_EQ(known->text(16, 14, 52), CONFIRMATION_HEADING);
    EXPECT_EQ(known->text(18, 20, 42), "1956 年 3 月 1 日です。");
  }
}

TEST(BirthdayFields, EmptyYearConfirmedKeepsTheKnownBirthday) {
  // The space declines, the empty year reopens the confirmation and the last CR accepts it.
  // February 30 comes through unchanged.
  auto r = run("24 1956,2,30", " \r\r");
  EXPECT_TRUE(same_date(birth_date, {1956, 2, 30}));
  EXPECT_EQ(birth_day_number, day_number({1956, 2, 30}));
  EXPECT_EQ(entry_state, ENTRY_MONTH);
  EXPECT_EQ(r->text(16, 14, 50), MONTH_ROW);
}

TEST(BirthdayFields, DecliningTheReopenedConfirmationAsksForTheYearAgain) {
  auto r = run("24 1956,3,1", " \r ");
  EXPECT_EQ(entry_state, ENTRY_BIRTHDAY);
  EXPECT_NE(output_from(*r, sj("\x1b[16;33H？")), "");
  EXPECT_EQ(r->text(16, 14, 50), BIRTHDAY_ROW);
  EXPECT_EQ(r->text(18, 14, 53), YEAR_ROW);
  EXPECT_EQ(r->text(20, 14, 53), AREA_ROW);
}

TEST(MonthDialog, TypedMonthStartsOnItsFirstDay) {
  auto r = run("24 1956,3,1", "\r2000\r2\r");
  EXPECT_EQ(chart_month.year, 2000);
  EXPECT_EQ(chart_month.month, 2);
  EXPECT_TRUE(same_date(work_date, {2000, 2, 1}));
  EXPECT_EQ(chart_first_day_number, day_number({2000, 2, 1}));
  EXPECT_EQ(entry_state, ENTRY_CONFIRMED);
  // The whole dialog up to the chart's clear, exact: the cursor goes to row 20
  // in the month mode too, though no day is asked there.
  const std::string dialog = output_from(*r, sj("\x1b[16;14H" + MONTH_PROMPT));
  // The 4 takes in the bytes of the clear itself. Without a clear, npos + 4 wraps round to 3 and
  // the comparison fails.
  EXPECT_EQ(dialog.substr(0, dialog.find("\x1b[2J") + 4),
            sj("\x1b[16;14H" + MONTH_PROMPT + "\x1b[16;39H[実行]..今月" +
               "\x1b[18;20H西暦年　\x1b[0v2000\r\n\x1b[1v" + "\x1b[16;39H　　　　　　　　" +
               "\x1b[19;20H　　月　\x1b[0v2\r\n\x1b[1v" + "\x1b[20;20H\x1b[2J"));
}

// Notes how much had been written to the console at each delay.
struct DelayWatch : platform::TestMachine {
  std::vector<std::size_t> output_at_sleep;
  void sleep_iterations(std::int64_t iterations) override {
    // Noted before the call is passed on, so it counts only what was on the console when the delay
    // began.
    output_at_sleep.push_back(output.size());
    TestMachine::sleep_iterations(iterations);
  }
};

TEST(MonthDialog, CurrentMonthIsAnnouncedThenWaits100Units) {
  DelayWatch m;
  // The empty environment leaves out the MDELAY=0 that run's sessions have, so the delay really
  // happens.
  harness::prepare(m, {.command_tail = "1956,3,1", .script = Script().type("\r\r"), .env = {}});
  harness::run(m);
  EXPECT_EQ(m.sleeps, (std::vector<std::int64_t>{100 * 532}));
  ASSERT_EQ(m.output_at_sleep.size(), 1u);
  EXPECT_TRUE(m.output.substr(0, m.output_at_sleep[0])
                  .ends_with(sj("\x1b[18;20H2026 年 12 月を調べます。")));

  auto fast = run("1956,3,1", "\r\r");  // MDELAY=0
  EXPECT_TRUE(fast->machine.sleeps.empty());
}

TEST(MonthDialog, CurrentMonthComesFromTheStartUpDate) {
  // Starting on the 31st shows that the chart still begins on the 1st.
  harness::Setup setup{
      .command_tail = "1956,3,1", .script = Script().type("\r\r"), .date = {2025, 1, 31, 6}};
  auto r = harness::run_session(setup);
  EXPECT_EQ(chart_month.year, 2025);
  EXPECT_EQ(chart_month.month, 1);
  EXPECT_EQ(chart_first_day_number, day_number({2025, 1, 1}));
}

TEST(MonthDialog, EscAtTheYearRestartsWithTheConfirmation) {
  auto r = run("", "1990\r4\r15\r\x1b");
  EXPECT_EQ(r->status, QUIT_STATUS);  // the script ran out in the confirmation
  // The state is the same while the confirmation waits as after the month is taken, so the screen
  // checks below tell the two apart.
  EXPECT_EQ(entry_state, ENTRY_CONFIRMED);
  EXPECT_EQ(r->text(16, 14, 52), CONFIRMATION_HEADING);
  EXPECT_EQ(r->text(18, 20, 42), "1990 年 4 月 15 日です。");
  EXPECT_FALSE(shows_farewell(*r));
  // ESC ends the field; the restart clears the screen and starts at the top.
  EXPECT_NE(output_from(*r, sj("\x1b[0v\r\n\x1b[1v\x1b[2J\x1b[1v")), "");
}

TEST(MonthDialog, ConfirmingAfterTheRestartLeadsToTheChart) {
  // The ESC's own poll takes the moment before the next key, which the
  // confirmation's flush_keys needs.
  auto r = harness::run_session(
      {.script = Script().type("1990\r4\r15\r\x1b").pause().type("\r2001\r7\r")});
  EXPECT_TRUE(same_date(birth_date, {1990, 4, 15}));
  EXPECT_EQ(chart_month.year, 2001);
  EXPECT_EQ(chart_month.month, 7);
  EXPECT_EQ(r->text(1, 1, 40), "  ** ＢＩＯＲＨＹＴＨＭ **  2001 年 7 月");
}

TEST(AdvanceChartMonth, SpaceOnTheChartMovesToTheNextMonth) {
  const struct {
    const char* month_keys;
    ChartMonth after;
  } cases[] = {
      {"\r", {2027, 1}},  // December of the start-up date
      {"2000\r1\r", {2000, 2}},
      {"1999\r11\r", {1999, 12}},
      {"2147483647\r11\r", {2147483647, 12}},
      // The last month there is has no next month: it stays charted.
      {"2147483647\r12\r", {2147483647, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month_keys);
    // The first CR confirms the birthday and the final space is the key pressed on the chart.
    auto r = run("24 1956,3,1", std::string("\r") + c.month_keys + " ");
    EXPECT_EQ(chart_month.year, c.after.year);
    EXPECT_EQ(chart_month.month, c.after.month);
    EXPECT_TRUE(same_date(work_date, {c.after.year, c.after.month, 1}));
    EXPECT_EQ(chart_first_day_number, day_number({c.after.year, c.after.month, 1}));
  }
}

}  // namespace
