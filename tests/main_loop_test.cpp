/*
 * Runs the whole program in memory against a scripted keyboard and checks how its main loop moves
 * between confirmation, chart, restart and farewell. A test builds a Script of keys, hands it to
 * harness::run_session with a command tail, and then reads the exit status, the screen, the raw
 * output and the recorded graphics calls. It also reads the program's own globals, such as
 * explanation_line, which hold what the latest session left, so they must be checked before
 * another session runs. A script that runs out of keys ends the program with status 1, which is
 * how most sessions here stop.
 */
#include <gtest/gtest.h>

#include "app/explanation.h"
#include "console/console_output.h"
#include "harness/graphics_calls.h"
#include "harness/session.h"
#include "model/date_state.h"

namespace {

using harness::Script;
using harness::sj;

// Confirms the command-line birthday and takes the current month.
Script to_chart() {
  // The first Return confirms the birthday, the second accepts the month offered.
  return Script().type("\r\r");
}

TEST(MainLoop, BirthdayFromTheCommandLineReachesTheChartWithoutTyping) {
  auto r = harness::run_session({.command_tail = "24 1956,3,1", .script = to_chart()});
  EXPECT_EQ(r->status, 1);  // the keyboard ended at the chart screen
  EXPECT_EQ(chart_month.year, 2026);
  EXPECT_EQ(chart_month.month, 12);
  EXPECT_EQ(chart_month_length, 31);
  EXPECT_EQ(explanation_line, 4);
  EXPECT_EQ(r->text(24, 2, 13), "[終了]..終了");
}

// The explanation line stands for the page: 4, 8, 12, 16, 20, then 4 again. The first chart shows
// 4, so four keys give 20 and a fifth comes round to 4.
TEST(MainLoop, EveryKeyButEscapeShowsTheNextExplanationPage) {
  struct Case {
    const char* name;
    Script keys;
    int line;
  };
  // In the last three cases one chart key does other work first, yet the page moves by just one
  // step, from 4 to 8; the Escapes in them answer the prompts and the diagnosis.
  const Case cases[] = {
      {"arrow keys", to_chart().type("xxxx"), 20},
      {"five keys come round to page 1", to_chart().type("xxxxx"), 4},
      {"TAB, no memo, cancelled at the paper prompt", to_chart().type("\t\x1b\x1b"), 8},
      {"CR, then ESC in the diagnosis", to_chart().type("\r\x1b"), 8},
      {"space, the next month", to_chart().type(" "), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = harness::run_session({.command_tail = "1956,3,1", .script = c.keys});
    EXPECT_EQ(explanation_line, c.line);
  }
}

TEST(MainLoop, EscapeRestartsOnABlankPlaneWithTheConfirmation) {
  auto r = harness::run_session({.command_tail = "1956,3,1", .script = to_chart().type("x\x1b")});
  const auto& calls = r->machine.graphics;
  // After the restart's clear of both planes nothing is drawn but the title frame.
  std::size_t last_clear = calls.size();
  while (last_clear > 0 && calls[last_clear - 1].function_code != 132) --last_clear;
  // The search leaves last_clear one past the last call 132, or 0 when there was none; then the
  // checks below would look at the whole session.
  ASSERT_GT(last_clear, 0u);
  // A second machine holding only the later calls lets harness::drawings read them apart from the
  // chart drawn before the restart.
  platform::TestMachine after;
  after.graphics.assign(calls.begin() + static_cast<std::ptrdiff_t>(last_clear), calls.end());
  for (const auto& d : harness::drawings(after)) {
    EXPECT_TRUE(d.what == "box" || d.what == "colour") << d.what;
  }
  EXPECT_EQ(r->text(16, 14, 33), "◆ あなたの誕生日は、");
  EXPECT_EQ(explanation_line, 8);  // the pages go on where they were
  EXPECT_EQ(entry_state, ENTRY_CONFIRMED);

  // Confirming again leads back to a chart, with the next page.
  r = harness::run_session(
      {.command_tail = "1956,3,1", .script = to_chart().type("x\x1b").type("\r\r")});
  // The first chart showed 4 and the x 8; Escape did not advance it, so the new chart takes 12.
  EXPECT_EQ(explanation_line, 12);
  EXPECT_EQ(r->text(1, 1, 8), "  ** ＢＩ");
}

// Escape and the keyboard's end give status 1; Ctrl-C and an interrupt give 0 and leave "^C" as
// the last output, in a dialog field as well as at the chart.
TEST(MainLoop, EndsOnlyOnItsPaths) {
  struct Case {
    const char* name;
    const char* tail;
    Script keys;
    int status;
  };
  const Case cases[] = {
      {"ESC at the confirmation", "1956,3,1", Script().type("\x1b"), 1},
      {"ESC at the birthday year", "", Script().type("\x1b"), 1},
      {"Ctrl-C at the chart", "1956,3,1", to_chart().burst("\x03"), 0},
      {"interrupt at the chart", "1956,3,1", to_chart().interrupt(), 0},
      {"Ctrl-C in a dialog field", "", Script().type("19").burst("\x03"), 0},
      {"keyboard end", "1956,3,1", to_chart(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = harness::run_session({.command_tail = c.tail, .script = c.keys});
    EXPECT_EQ(r->status, c.status);
    if (c.status == 0) {
      EXPECT_TRUE(r->machine.output.ends_with("^C"));
    }
  }
}

TEST(MainLoop, QuitShowsOnlyTheFarewellAndLeavesTheCursorOnRow23) {
  auto r = harness::run_session({.command_tail = "1956,3,1", .script = Script().type("\x1b")});
  EXPECT_EQ(r->status, 1);
  const platform::ScreenModel& screen = r->machine.screen;
  for (int row = 1; row <= 24; ++row) {
    // The farewell takes 28 columns, each star two wide: 24 + 28 + 28 fills the row's 80.
    const std::string expected =
        row == 10 ? std::string(24, ' ') + "★☆★☆　ま た ね　☆★☆★" + std::string(28, ' ')
                  : std::string(80, ' ');
    EXPECT_EQ(screen.row_text(row), expected) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_TRUE(screen.cursor_visible());
  // The cursor is put on row 22 and the line feed brings it to row 23.
  EXPECT_TRUE(r->machine.output.ends_with("\x1b[22;1H\x1b[0v\r\n\a"));
  EXPECT_EQ(r->machine.graphics.back().function_code, 132);
}

TEST(MainLoop, KeysTypedWhileTheChartIsDrawnAreIgnored) {
  auto r = harness::run_session(
      {.command_tail = "1956,3,1", .script = Script().type("\r").type("\r").ahead("xxx")});
  // Had the three keys been kept, the line would be 4 + 3 * 4 = 16.
  EXPECT_EQ(explanation_line, 4);
}

TEST(MainLoop, ConsistencyCheckShowsOnlyWhenTheDrawingLeavesAnAttributeOn) {
  const std::string message = sj("スタックがずれています。");
  harness::Setup setup{.command_tail = "1956,3,1", .script = to_chart()};
  setup.env.clear();  // the default delay unit
  auto r = harness::run_session(setup);
  EXPECT_EQ(r->machine.output.find(message), std::string::npos);
  const std::size_t sleeps_without_fault = r->machine.sleeps.size();

  // A fault: something in the drawing steps leaves magenta on.
  platform::TestMachine m;
  // Preparing and running are separate here so that the hook can be set before the program starts.
  harness::prepare(m, setup);
  bool faulted = false;
  m.on_graphics = [&](platform::TestMachine& t) {
    // The hook waits for a clear made once a chart month is set, and faulted lets it print only
    // once, so a single stray attribute is tested.
    if (!faulted && t.graphics.back().function_code == 132 && chart_month_length != 0) {
      faulted = true;
      print_text("\x1b[35m");
    }
  };
  EXPECT_EQ(harness::run(m), 1);
  ASSERT_TRUE(faulted);
  // The reset must come directly before the message, or the message would itself appear in
  // magenta.
  const std::size_t at = m.output.find("\x1b[0m" + message);
  ASSERT_NE(at, std::string::npos);
  // The run without the fault is the measure: the message costs exactly one more sleep, and it is
  // the last of the session.
  EXPECT_EQ(m.sleeps.size(), sleeps_without_fault + 1);
  EXPECT_EQ(m.sleeps.back(), 200 * 532);
  // The display step follows in the normal attribute.
  EXPECT_EQ(m.screen.cell(24, 2).attributes, platform::Attributes{});
}

}  // namespace
