/*
 * Runs scripted sessions against the recording test machine and compares what the program wrote
 * and drew with literal expectations. Two views are used: the final text screen, read by row and
 * column, and a trace that interleaves console text with graphics requests, so that their relative
 * order can be checked. The trace is built during the run, then cut down to one chart by its last
 * matching entry, because a session may draw several. Some tests also read the date model's global
 * variables, which hold what the latest run left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/graphics_calls.h"
#include "harness/session.h"
#include "model/date_state.h"

namespace {

using harness::Drawing;
using harness::Script;
using harness::sj;

// Written from column 12, this fills 54 cells, up to column 65. The tests append the "30"
// separately, with ten blanks before it, because it is not on every chart; it then takes columns
// 66 to 77.
const std::string DAY_SCALE_B = "  5           10           15          20           25";
// The nine full-width letters take two cells each, so this is 28 cells wide. With the 13 cells of
// "2026 年 12 月" the header ends at column 41, which leaves four blanks before the legend at column
// 46.
const std::string LONG_HEADER = "  ** ＢＩＯＲＨＹＴＨＭ **  ";
const std::string NAMES_LEGEND = "    身体        感情        知性 ";
const std::string KEY_GUIDE =
    "[終了]..終了   [ﾀﾌﾞ]..印刷   [空白]..翌月   [実行]..診断   [→]..解説 ";

// Console text and graphics requests in the order they were made: runs of
// text joined, runs of the same drawing counted ("line x155").
struct TracingMachine : platform::TestMachine {
  std::vector<std::string> trace;

  void console_write(std::string_view bytes) override {
    TestMachine::console_write(bytes);
    // Text entries carry the prefix "T ", which marks them off from drawing steps. Consecutive
    // writes grow one entry, and a graphics step between them starts a new one, so how the program
    // splits its writes does not matter.
    if (trace.empty() || !trace.back().starts_with("T ")) trace.push_back("T ");
    trace.back() += bytes;
  }
  int graphics_interrupt(int code, std::span<const std::uint8_t> element) override {
    // The base class must handle the call first: the decoding below reads the element back from
    // the end of its record.
    const int status = TestMachine::graphics_interrupt(code, element);
    std::string step = code == 128 ? "init" : code == 132 ? "clear" : "";
    if (code == 143) {
      const auto e = harness::decode_element(graphics.back().element);
      // Returning before anything is added keeps these requests from splitting a run of equal
      // drawings or of text.
      if (e.element_class == 5 && (e.id == 23 || e.id == 28)) return status;  // fill colours
      step = e.element_class == 5 && e.id == 4    ? "colour " + std::to_string(e.parameters.at(0))
             : e.element_class == 4 && e.id == 2  ? "line"
             : e.element_class == 4 && e.id == 11 ? "box"
             : e.element_class == 4 && e.id == 12 ? "circle"
                                                  : "other";
    }
    add_graphics(step);
    return status;
  }

 private:
  void add_graphics(const std::string& step) {
    // Colour choices are never counted together, so choosing the same pen twice shows as two
    // entries.
    if (!trace.empty() && !step.starts_with("colour")) {
      std::string& last = trace.back();
      if (last == step) {
        last += " x2";
        return;
      }
      // A third "line" finds "line x2", reads the 2 after the " x" and rewrites the entry as "line
      // x3".
      if (last.starts_with(step + " x")) {
        last = step + " x" + std::to_string(std::stoi(last.substr(step.size() + 2)) + 1);
        return;
      }
    }
    trace.push_back(step);
  }
};

// The trace from the last entry that starts with `from` up to and including
// the first later occurrence of `to`.
std::vector<std::string> trace_between(const std::vector<std::string>& trace,
                                       const std::string& from, const std::string& to) {
  // Stays at the size when nothing matches, which gives an empty result and so a failed
  // comparison.
  std::size_t first = trace.size();
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].starts_with(from)) first = i;
  }
  std::vector<std::string> out;
  for (std::size_t i = first; i < trace.size(); ++i) {
    const std::size_t end = trace[i].find(to);
    // The entry holding `to` is cut right after it, so text written later in the same run is left
    // out. An entry without it is kept whole, and if none has it the result runs to the end of the
    // trace.
    out.push_back(trace[i].substr(0, end == std::string::npos ? end : end + to.size()));
    if (end != std::string::npos) break;
  }
  return out;
}

struct Traced {
  TracingMachine m;
  int status;
};

std::unique_ptr<Traced> run_traced(const harness::Setup& setup) {
  auto r = std::make_unique<Traced>();
  harness::prepare(r->m, setup);
  r->status = harness::run(r->m);
  return r;
}

// The drawings of the last chart: everything after the last clear.
std::vector<Drawing> last_chart(const platform::TestMachine& m) {
  // With no clear at all, every drawing is returned.
  const auto all = harness::drawings(m);
  std::size_t first = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].what == "clear") first = i + 1;
  }
  return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
}

std::string spaces(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Text cells of a text: one a byte of its CP932 form.
int cells(const std::string& utf8) {
  // Byte count and cell count agree because a double-byte character takes two cells and a
  // half-width one, katakana included, takes one byte and one cell.
  return static_cast<int>(sj(utf8).size());
}

TEST(ChartScreen, DrawsItsPartsInOrder) {
  auto r = run_traced({.command_tail = "1956,3,1", .script = Script().type("\r\r")});
  const auto chart = trace_between(r->m.trace, "clear", sj("\x1b[14;3H-"));
  // The text screen is cleared first: its ESC [2J ends the text before.
  const auto& trace = r->m.trace;
  // The base of a reverse iterator points one past the element found, hence the minus one: a clear
  // at index 7 has its base at index 8.
  const std::size_t clear = static_cast<std::size_t>(
      std::find(trace.rbegin(), trace.rend(), "clear").base() - trace.begin() - 1);
  ASSERT_GT(clear, 0u);
  EXPECT_TRUE(trace[clear - 1].ends_with("\x1b[2J"));
  // The 32 yellow lines are the zero line and one tick for each of December's 31 days. Each curve
  // covers those days in 155 steps, five a day; the dashed one draws 77 lines.
  EXPECT_EQ(
      chart,
      (std::vector<std::string>{
          "clear", sj("T " + LONG_HEADER + "2026 年 12 月\x1b[1;46H" + NAMES_LEGEND), "colour 2",
          "line", "colour 5", "line x4", "colour 4", "circle x6", "colour 6", "box x2", "line x32",
          sj("T \x1b[7;12H" + DAY_SCALE_B + "          30\x1b[16;1H"), "colour 2", "line x155",
          "colour 5", "line x77", "colour 4", "circle x155", sj("T \x1b[3;3H+\x1b[14;3H-")}));
}

TEST(ChartScreen, ShowsHeaderBirthdayLineAndKeyGuideAtTheirColumns) {
  auto r = harness::run_session({.command_tail = "24 1956,3,1", .script = Script().type("\r\r")});
  EXPECT_EQ(r->text(1, 1, 45), LONG_HEADER + "2026 年 12 月" + spaces(4));
  EXPECT_EQ(r->text(1, 46, 78), NAMES_LEGEND);
  EXPECT_EQ(r->text(3, 1, 4), "  + ");
  EXPECT_EQ(r->text(14, 1, 4), "  - ");
  EXPECT_EQ(r->text(7, 12, 77), DAY_SCALE_B + "          30");
  EXPECT_EQ(r->text(16, 1, 27), "  1956年 3月 1日(木) 生まれ");
  EXPECT_EQ(r->text(24, 1, 72), " " + KEY_GUIDE + " ");
}

TEST(ChartScreen, BirthdayLineShowsTheWeekdayOfTheBirthDate) {
  const struct {
    const char* keys;
    const char* line;
  } cases[] = {
      {"1956\r2\r29\r\r", "1956年 2月 29日(水) 生まれ"},
      {"1990\r4\r15\r\r", "1990年 4月 15日(日) 生まれ"},
      {"2000\r12\r30\r\r", "2000年 12月 30日(土) 生まれ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    auto r = harness::run_session({.script = Script().type(c.keys)});
    // A line of n cells from column 3 ends at column 2 + n: the first case has 26 cells and ends
    // at column 28.
    EXPECT_EQ(r->text(16, 3, 2 + cells(c.line)), c.line);
  }
}

TEST(ChartScreen, BirthdayLineFollowsTheBlankedRow) {
  auto r = harness::run_session({.command_tail = "1956,3,1", .script = Script().type("\r\r")});
  // One blank, 31 full-width ones, one blank and three full-width ones make 70 cells, columns 2 to
  // 71. Only the raw output can show this, since the finished screen no longer tells blanking from
  // cells never written.
  std::string blank16 = " ";
  for (int i = 0; i < 31; ++i) blank16 += "　";
  blank16 += " 　　　";
  EXPECT_NE(r->machine.output.find(sj("\x1b[16;2H" + blank16 + "\x1b[16;3H1956年 3月 1日")),
            std::string::npos);
}

TEST(ChartScreen, HeaderFormsAndTheLegendColumn) {
  const struct {
    const char* tail;
    platform::SystemDate date;
    std::string header;
    int legend_column;
    std::string legend;
  } cases[] = {
      {"8 1956,3,1", {2026, 5, 4, 2}, " <BIORHYTHM> 2026/5", 23, "  P      S     I "},
      {"8 1956,3,1", {2026, 11, 4, 4}, " <BIORHYTHM> 2026/11", 23, "  P      S     I "},
      {"1956,3,1", {2026, 5, 4, 2}, LONG_HEADER + "2026 年 5 月", 46, NAMES_LEGEND},
      {"30 1956,3,1", {2026, 11, 4, 4}, LONG_HEADER + "2026 年 11 月", 46, NAMES_LEGEND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto r = harness::run_session(
        {.command_tail = c.tail, .script = Script().type("\r\r"), .date = c.date});
    const int header_cells = cells(c.header);
    EXPECT_EQ(r->text(1, 1, header_cells), c.header);
    // The gap must be blank too: " <BIORHYTHM> 2026/5" is 19 cells, which leaves three before the
    // legend at column 23.
    EXPECT_EQ(r->text(1, header_cells + 1, c.legend_column - 1),
              spaces(c.legend_column - 1 - header_cells));
    EXPECT_EQ(r->text(1, c.legend_column, c.legend_column + cells(c.legend) - 1), c.legend);
  }
}

TEST(ChartScreen, TicksAndThirtyFollowTheMonthLength) {
  const struct {
    platform::SystemDate date;
    int length;
  } cases[] = {
      {{2026, 2, 10, 3}, 28},
      {{2024, 2, 10, 7}, 29},
      {{2026, 4, 10, 6}, 30},
      {{2026, 12, 21, 2}, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto r = harness::run_session(
        {.command_tail = "1956,3,1", .script = Script().type("\r\r"), .date = c.date});
    EXPECT_EQ(chart_month_length, c.length);
    int frame_lines = 0;
    int curve_right = 0;
    for (const Drawing& d : last_chart(r->machine)) {
      if (d.what == "line" && d.colour == 6) ++frame_lines;
      // Takes the furthest right end of any line in this colour; the legend's sample shares the
      // colour but ends further left.
      if (d.what == "line" && d.colour == 2) curve_right = std::max(curve_right, d.values[2]);
    }
    // The zero line plus one tick a day: 29 lines for a month of 28 days.
    EXPECT_EQ(frame_lines, 1 + c.length);
    EXPECT_EQ(curve_right, 630);  // the curves always span 31 days
    EXPECT_EQ(r->text(7, 66, 77), c.length >= 30 ? "          30" : spaces(12));
  }
}

// Drawn once behind the first title: no ticks and no "30", for the
// command-line birthday or else the demonstration birthday.
TEST(StartUpChart, CurvesOfTheCurrentMonthWithoutTicks) {
  const struct {
    const char* tail;
    std::vector<int> first_solid, first_dash, first_dot;
    int k;
  } cases[] = {
      {"", {10, 163, 14, 167}, {10, 167, 14, 164}, {12, 79, 1}, 2},
      {"24 1956,3,1", {10, 208, 16, 215}, {10, 276, 16, 271}, {13, 142, 1}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    auto r = run_traced({.command_tail = c.tail});
    EXPECT_EQ(trace_between(r->m.trace, "init", sj("\x1b[14;3H-")),
              (std::vector<std::string>{"init", "colour 7", "other x2", "clear", sj("T \x1b[2J"),
                                        "colour 6", "box x2", "line",
                                        sj("T \x1b[7;12H" + DAY_SCALE_B + "\x1b[16;1H"),
                                        "colour " + std::to_string(c.k == 2 ? 2 : 5), "line x155",
                                        "colour " + std::to_string(c.k == 2 ? 5 : 3), "line x77",
                                        "colour " + std::to_string(c.k == 2 ? 4 : 9), "circle x155",
                                        sj("T \x1b[3;3H+\x1b[14;3H-")}));
    const auto d = last_chart(r->m);
    // Guards the indexing below, whose highest index is 5 + 155 + 1 + 77 + 1 = 239.
    ASSERT_GT(d.size(), 240u);
    // Frame and zero line, then each pen's colour and its drawings.
    EXPECT_EQ(d[5].values, c.first_solid);
    EXPECT_EQ(d[5 + 155 + 1].values, c.first_dash);
    EXPECT_EQ(d[5 + 155 + 1 + 77 + 1].values, c.first_dot);
    EXPECT_EQ(chart_month.year, 2026);
    EXPECT_EQ(chart_month.month, 12);
    // The length stays zero for this chart, in keeping with the missing ticks and "30".
    EXPECT_EQ(chart_month_length, 0);
  }
  // Reads what the last case left behind, so the case with a birthday on its command line has to
  // stay last.
  EXPECT_EQ(birth_date.year, 1956);  // the command-line birthday is kept
}

TEST(StartUpChart, DemonstrationBirthdayLeavesNoBirthdayKnown) {
  auto r = harness::run_session({});
  EXPECT_EQ(birth_date.month, 0);
  // The curves still have a day to count from, although the month of zero says that no birthday
  // was entered.
  EXPECT_EQ(birth_day_number, day_number({1956, 2, 29}));
}

TEST(StartUpChart, EightDotModeHasOneRectangleAndNoText) {
  // Any text between the zero line and the curves would appear as an entry of its own and fail the
  // comparison, which stops at the last curve.
  auto r = run_traced({.command_tail = "8"});
  EXPECT_EQ(
      trace_between(r->m.trace, "clear", "circle x155"),
      (std::vector<std::string>{"clear", sj("T \x1b[2J"), "colour 6", "box", "line", "colour 2",
                                "line x155", "colour 5", "line x77", "colour 4", "circle x155"}));
}

}  // namespace
