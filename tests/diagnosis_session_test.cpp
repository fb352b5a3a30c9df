#include <gtest/gtest.h>

#include <string>

#include "harness/session.h"

namespace {

using harness::Script;
using harness::sj;

// The test machine's date is Monday 2026-12-21.
const char* const CURRENT_MONTH = "\r";  // the empty year of the month dialog
const char* const NOVEMBER_2026 = "2026\r11\r";

const char* const PROMPT = "◆ 診断する日はいつ？　　[終了]..終了";
const char* const AREA_BLANK =
    "　　　　　　     　　　　　 　　　　　　　　　　　　　　　　　　　　　　　　   ";
const char* const EMPTY_ROW_16 =
    " 　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　 　　　";
const char* const EMPTY_ROW_24 =
    "　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　";

// A chart of a month for the command-line birthday (confirmed with CR), then
// the keys on the chart screen. The run ends where the keys run out.
std::unique_ptr<harness::Result> on_chart(const std::string& tail, const std::string& month,
                                          const std::string& keys) {
  return harness::run_session(
      {.command_tail = tail, .script = Script().type("\r").type(month).type(keys)});
}

TEST(DiagnosisSession, CurrentMonthDiagnosesTodayOnAnEmptyEntry) {
  const auto r = on_chart("1956,3,1", CURRENT_MONTH, "\r\r");
  EXPECT_NE(r->machine.output.find("\x1b[19;39H" + sj("[実行]..今日")), std::string::npos);
  EXPECT_EQ(r->text(17, 10, 32), " 21 日(月)を診断します ");
  EXPECT_EQ(r->text(17, 44, 59), " 生後 25863日目 ");
  EXPECT_EQ(r->text(19, 6, 63), "肉体的には好調だが、忍耐力や集中力はやや低調な時期。トレー");
  EXPECT_EQ(r->text(21, 6, 45), "ニングなどに適するが、体力の過信は禁物。");
  EXPECT_EQ(r->text(23, 50, 62), " Hit Any Key ");
  EXPECT_EQ(r->machine.screen.cursor_row(), 23);
  EXPECT_EQ(r->machine.screen.cursor_column(), 79);
  // Rows 16 and 24 blank while the dialog is open; the chart header stays.
  EXPECT_EQ(r->text(16, 2, 71), EMPTY_ROW_16);
  EXPECT_EQ(r->text(24, 2, 71), EMPTY_ROW_24);
  EXPECT_EQ(r->text(1, 1, 28), "  ** ＢＩＯＲＨＹＴＨＭ **  ");
}

TEST(DiagnosisSession, AnotherMonthAsksAgainThenDiagnosesTheDayTyped) {
  // Asked again: the prompt, no today hint, the field row blank.
  const auto asked = on_chart("1956,3,1", NOVEMBER_2026, "\r32\r");
  EXPECT_EQ(asked->text(18, 14, 50), PROMPT);
  EXPECT_EQ(asked->text(19, 14, 53), "　　　　　　　　　　　　　　　　　　　　");
  EXPECT_EQ(asked->text(20, 14, 53), "　　　　　　　　　　　　　　　　　　　　");
  EXPECT_EQ(asked->machine.output.find(sj("[実行]..今日")), std::string::npos);
  // November 2026 begins on a Sunday: its day 5 is a Thursday.
  const auto shown = on_chart("1956,3,1", NOVEMBER_2026, "\r32\r5\r");
  EXPECT_EQ(shown->text(17, 10, 31), " 5 日(木)を診断します ");
  EXPECT_EQ(shown->text(17, 44, 59), " 生後 25817日目 ");
}

TEST(DiagnosisSession, BirthDateGivesAdvice15AndDaysBeforeItCountBack) {
  const auto birth = on_chart("1990,5,17", "1990\r5\r", "\r17\r");
  EXPECT_EQ(birth->text(17, 44, 55), " 生後 1日目 ");
  EXPECT_EQ(birth->text(19, 6, 63), "３年に１度あるかないかの要注意日。体調・感情・知力ともに不");
  EXPECT_EQ(birth->text(21, 6, 63), "安定な状態なので、自己管理を心掛け、事故やミスに充分注意。");
  const auto before = on_chart("1990,5,17", "1990\r5\r", "\r10\r");
  EXPECT_EQ(before->text(17, 44, 56), " 生後 -6日目 ");
}

TEST(DiagnosisSession, EscReturnsToTheChartScreenWithTheSummaryWrittenAgain) {
  for (const char* keys : {"\r\x1b", "\r5\r\x1b", "\r5\r 6\r\x1b"}) {
    SCOPED_TRACE(keys);
    const auto r = on_chart("1990,5,17", "1990\r5\r", keys);
    EXPECT_EQ(r->text(16, 3, 28), "1990年 5月 17日(木) 生まれ");
    EXPECT_EQ(r->text(18, 1, 29), " *･････ 5 月の要注意日 ･････*");
    EXPECT_EQ(r->text(19, 1, 29), " : 身体　 5　 6　17　28　29 :");
    EXPECT_EQ(r->text(17, 1, 79), AREA_BLANK);
    EXPECT_EQ(r->text(23, 1, 79), AREA_BLANK);
    // The diagnosis key advanced the explanation pages by one.
    EXPECT_EQ(r->text(18, 32, 79), "*･･････････ ３つのリズム･ミニ解説(2) ･･････････*");
    EXPECT_EQ(r->text(24, 2, 9), "[終了]..");
  }
}

}  // namespace
