/*
 * Drives print_chart on a test machine with scripted keys and checks what each hard copy held.
 * PrintRun::start brings the program up and installs a printer hook, and the hook stores a Copy
 * whenever a copy is completed, because drawing the next month overwrites the chart month and the
 * screen rows. Scripts must follow the order in which print_chart reads keys: first the memo,
 * which the 8-dot mode skips, then one key at the paper prompt. The tests compare the stored
 * copies, the raw output bytes and the shared print_memo with what that key sequence should give.
 */
#include "devices/printing/chart_printing.h"

#include <gtest/gtest.h>

#include "devices/printer.h"
#include "harness/session.h"
#include "model/calendar.h"
#include "model/date_state.h"

namespace {

using harness::Script;
using harness::sj;
using Bytes = std::vector<std::uint8_t>;

// What the screen and the request block were when a copy was completed.
struct Copy {
  Bytes block;
  ChartMonth month;
  std::string header;    // row 1, columns 1 to 40
  std::string info_row;  // row 16, columns 1 to 80
};

// print_chart on a charted November 2026 for a birthday given on the command
// line, recording every copy.
class PrintRun {
 public:
  void start(std::string_view tail, const Script& keys) {
    harness::start_up(
        m, {.command_tail = std::string(tail), .script = keys, .date = {2026, 11, 21, 7}});
    // print_chart sets chart_month_length only when it moves to a further month, so the first
    // month's length has to be set here.
    chart_month_length = month_length(chart_month.year, chart_month.month);
    // Offsets in the output then count from the first byte print_chart writes;
    // EightDotModeAsksForNoMemo relies on this when it expects the prompt at 0.
    m.output.clear();
    // The hook captures this, so a PrintRun must stay where it is once start has run.
    m.on_printer = [this](platform::TestMachine& t) {
      const platform::PrinterCall& call = t.printer.back();
      if (call.kind == platform::PrinterCall::INTERRUPT && call.function == 2) {
        // The request block belongs to the call before the completing one, hence size() - 2.
        copies.push_back({t.printer.at(t.printer.size() - 2).block, chart_month,
                          t.screen.text(1, 1, 40), t.screen.text(16, 1, 80)});
      }
    };
  }

  // Runs print_chart and returns the copies it made.
  const std::vector<Copy>& print(std::string_view tail, const Script& keys) {
    start(tail, keys);
    print_chart();
    return copies;
  }

  platform::TestMachine m;
  std::vector<Copy> copies;
};

// Row 16 with the birthday line of the command line's 1956,3,1.
const std::string BIRTHDAY_LINE = "  1956年 3月 1日(木) 生まれ";

// The row begins with the text, and a blank follows it.
bool shows(const std::string& row, const std::string& text) {
  // Either width of blank will do, but one is required, so a longer text with the same beginning
  // does not pass.
  return row.starts_with(text + " ") || row.starts_with(text + "　");
}

// Row 24 as clear_guide_row leaves it.
std::string blank_row_24() {
  // One blank, 35 full-width blanks of two columns each and 9 more blanks make the 80 columns.
  std::string row = " ";
  for (int i = 0; i < 35; ++i) row += "　";
  return row + std::string(9, ' ');
}
const std::string BLANK_ROW_24 = blank_row_24();

std::string memo_prompt_bytes() {
  std::string spaces;
  for (int i = 0; i < 22; ++i) spaces += "　";
  // The prompt starts at column 2 and takes 17 columns up to and including the opening bracket, so
  // column 19 is the first one inside it. The last sequence is what cursor_on writes.
  return "\x1b[16;2H" + sj("　◆ 印刷メモ→〔" + spaces + "〕") + "\x1b[16;19H\x1b[0v";
}

std::string paper_prompt_bytes() {
  // print_reverse ends with a full reset, which also drops the yellow, so the blue of the key list
  // is set after it.
  return "\x1b[24;2H\x1b[33m\x1b[7m" + sj("　◆ 用紙をセットして [実行] を押してください。 ") +
         "\x1b[0m\x1b[34m       123456789ABC\x1b[0m";
}

TEST(PrintChart, KeysAtThePaperPromptGiveTheirNumberOfCopies) {
  struct Case {
    std::string key;  // UTF-8
    std::size_t copies;
  };
  // The count is the key's place in COUNT_KEYS plus one: A is at index 9 and gives 10. Lower-case
  // letters are folded first, while full-width letters have codes above 0x7F and cancel like any
  // other key outside the table.
  const Case cases[] = {
      {"\r", 1}, {"1", 1},    {"5", 5},  {"9", 9},  {"A", 10}, {"a", 10},
      {"B", 11}, {"b", 11},   {"C", 12}, {"c", 12}, {"0", 0},  {"D", 0},
      {"d", 0},  {"\x1b", 0}, {" ", 0},  {"\t", 0}, {"Ａ", 0}, {"ｃ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + c.key);
    PrintRun run;
    // The first CR ends the memo field empty; c.key then answers the paper prompt.
    const auto& copies = run.print("1956,3,1", Script().type("\r").type(c.key));
    ASSERT_EQ(copies.size(), c.copies);
    // One copy per month from the charted November on.
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const ChartMonth& month = copies[i].month;
      // Months are counted in one line across the year end: copy 2 is January 2027, and 2027 * 12
      // + 0 equals 2026 * 12 + 10 + 2.
      EXPECT_EQ(month.year * 12 + month.month - 1, 2026 * 12 + 10 + static_cast<int>(i));
    }
    // The prompt is taken off the bottom row; a further month clears the screen.
    EXPECT_EQ(run.m.screen.text(24, 1, 80), c.copies > 1 ? std::string(80, ' ') : BLANK_ROW_24);
  }
}

TEST(PrintChart, RegionIsTheChartAreaInTheDotModesUpTo24) {
  struct Case {
    const char* tail;
    Bytes block;
  };
  // The last four bytes are the right and bottom edges, low byte first. At scale 2 they are 320 *
  // 2 + 1 = 641 = 0x0281 and 128 * 2 = 256 = 0x0100. Modes 25 and 30 lie above DOT_24, so no
  // region is set.
  const Case cases[] = {
      {"8 1956,3,1", {162, 1, 1, 0, 1, 0, 0x41, 0x01, 128, 0}},
      {"1956,3,1", {162, 1, 1, 0, 1, 0, 0x81, 0x02, 0x00, 0x01}},
      {"24 1956,3,1", {162, 1, 1, 0, 1, 0, 0xC1, 0x03, 0x80, 0x01}},
      {"25 1956,3,1", {34, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"30 1956,3,1", {34, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    PrintRun run;
    // Without a memo field, a leading CR would be taken as the execute key and give a single copy
    // instead of two.
    const bool memo = std::string_view(c.tail).substr(0, 2) != "8 ";
    const auto& copies = run.print(c.tail, memo ? Script().type("\r2") : Script().type("2"));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].block, c.block);
    EXPECT_EQ(copies[1].block, c.block);
    // No region stays set after the last copy; print_chart sets it anew before each one.
    EXPECT_FALSE(region_set);
  }
}

TEST(PrintChart, ExecuteKeyCopiesTheWholeScreenWithoutRegion) {
  PrintRun run;
  const auto& copies = run.print("24 1956,3,1", Script().type("\r\r"));
  ASSERT_EQ(copies.size(), 1u);
  // The execute key gives a month count of 0, which fails the months >= 1 condition even in a dot
  // mode that otherwise sets a region.
  EXPECT_EQ(copies[0].block, (Bytes{34, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(copies[0].month.month, 11);
}

TEST(PrintChart, PromptsAreWrittenByteForByte) {
  PrintRun run;
  run.print("1956,3,1", Script().type("\r").type("\x1b"));
  const std::size_t memo = run.m.output.find(memo_prompt_bytes());
  ASSERT_NE(memo, std::string::npos);
  // The memo prompt replaces the key guide: the bottom row is blanked first.
  EXPECT_NE(run.m.output.substr(0, memo).find("\x1b[24;2H"), std::string::npos);
  // Searching from the memo prompt onwards also checks that the paper prompt comes after it.
  EXPECT_NE(run.m.output.find(paper_prompt_bytes(), memo), std::string::npos);
}

TEST(PrintChart, MemoStandsOnRow16OfEveryCopy) {
  PrintRun run;
  const auto& copies = run.print("1956,3,1", Script().type("誕生会の予定\r3"));
  ASSERT_EQ(copies.size(), 3u);
  for (const Copy& c : copies) {
    // Copies 2 and 3 show the memo because draw_next_month writes row 16 again after drawing the
    // chart.
    EXPECT_TRUE(shows(c.info_row, "  誕生会の予定")) << c.info_row;
  }
  EXPECT_EQ(print_memo, sj("誕生会の予定"));
}

TEST(PrintChart, MemoTakesUpTo79BytesWrittenFromColumn3) {
  const std::string long_memo = std::string(40, 'x') + std::string(39, 'y');
  PrintRun run;
  // The typed z is the 80th byte and is refused by the limit of 79.
  const auto& copies = run.print("1956,3,1", Script().type(long_memo + "z\r1"));
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(print_memo, long_memo);
  // From column 3 the row has room for 78 bytes, so the last y of the memo does not appear on it.
  EXPECT_EQ(copies[0].info_row, "  " + long_memo.substr(0, 78));
}

TEST(PrintChart, WithoutMemoTheBirthdayLineStays) {
  // ESC after typed letters counts as no memo, just like a bare CR.
  for (const char* memo_keys : {"\r", "abc\x1b"}) {
    SCOPED_TRACE(memo_keys);
    PrintRun run;
    const auto& copies = run.print("1956,3,1", Script().type(memo_keys).type("1"));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(shows(copies[0].info_row, BIRTHDAY_LINE)) << copies[0].info_row;
    EXPECT_TRUE(print_memo.empty());
  }
}

TEST(PrintChart, EightDotModeAsksForNoMemo) {
  PrintRun run;
  const auto& copies = run.print("8 1956,3,1", Script().type("1"));
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(run.m.output.find(sj("印刷メモ")), std::string::npos);
  EXPECT_EQ(run.m.output.find(paper_prompt_bytes()), 0u);
}

TEST(PrintChart, EveryRunStartsWithAnEmptyMemo) {
  PrintRun run;
  // One script serves both runs, so print_chart is called directly instead of through print, which
  // would start the machine again.
  run.start("1956,3,1", Script().type("memo\r1").type("\r1"));
  print_chart();
  EXPECT_EQ(print_memo, "memo");
  print_chart();
  EXPECT_TRUE(print_memo.empty());
  ASSERT_EQ(run.copies.size(), 2u);
  EXPECT_TRUE(shows(run.copies[1].info_row, BIRTHDAY_LINE)) << run.copies[1].info_row;
}

}  // namespace
