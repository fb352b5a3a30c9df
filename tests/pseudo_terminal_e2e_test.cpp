// The program on a pseudo-terminal whose answers the test times. Killed
// during its start-up probe of the terminal (a cursor report, a ■, a cursor
// report, the display's queries, in one write that erases what it drew), the
// end takes the late answer, so that nothing stays on the screen and nothing
// reaches the shell as typed input. Sent SIGTSTP where no shell could
// continue it, it takes the terminal again at once. Ctrl-C cuts the
// announcement's pause short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/graphics_terminal.h"
#include "harness/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

// A terminal's answers to the start's requests.
struct Step {
  std::string request;
  std::string answer;
};
const Step FIRST_REPORT{"\x1b[6n", "\x1b[5;1R"};
const Step SQUARE_REPORT{"■\x1b[6n", "\x1b[5;2R"};
const Step DISPLAY_REPLIES{"\x1b[c\x1b[6n", "\x1b[?62;22c\x1b[5;1R"};
const std::string QUERIES_WRITTEN =
    "\x1b"
    "8\x1b[J";
const std::vector<std::string> ENVIRONMENT = {"LANG=C.UTF-8", "TERM=xterm-256color", "MDELAY=0"};

TEST(StartProbe, KilledMeanwhileLeavesNoMarkAndNoReply) {
  // Killed while answers are owed; they come late.
  struct Case {
    const char* what;
    std::string in_time;
    std::string late;
  };
  const Case cases[] = {
      {"waiting for every answer", "",
       FIRST_REPORT.answer + SQUARE_REPORT.answer + DISPLAY_REPLIES.answer},
      {"waiting for the display's replies", FIRST_REPORT.answer + SQUARE_REPORT.answer,
       DISPLAY_REPLIES.answer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, ENVIRONMENT);
    // The queries' own write puts the cursor back and erases what they drew.
    ASSERT_TRUE(t.wait_for(QUERIES_WRITTEN));
    t.send(c.in_time);
    const std::size_t killed_at = t.output.size();
    ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
    std::this_thread::sleep_for(100ms);
    t.send(c.late);
    const int status = t.wait_end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    t.read_pending();
    EXPECT_EQ(t.output.find("■", killed_at), std::string::npos);
    EXPECT_TRUE(harness::same_modes(t.modes(), t.modes_before()));
    EXPECT_EQ(t.unread_input(), "");
  }
}

// The kernel does not stop an orphaned process group (the program's here,
// in a session of its own): the terminal given back for the stop is taken
// again at once, raw and repainted; on a light terminal painted again, its
// default colours never set.
TEST(JobControl, AStopThatDoesNotStopTakesTheTerminalAgain) {
  harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, ENVIRONMENT);
  const Step white{"\x1b[c\x1b[6n", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?62;22c\x1b[5;1R"};
  for (const Step& step : {FIRST_REPORT, SQUARE_REPORT, white}) {
    ASSERT_TRUE(t.wait_for(step.request));
    t.send(step.answer);
  }
  ASSERT_TRUE(t.wait_for("再入力"));
  std::this_thread::sleep_for(100ms);  // on to its wait
  const std::size_t stopped_at = t.output.size();
  ASSERT_EQ(kill(t.pid(), SIGTSTP), 0);
  ASSERT_TRUE(t.wait_for("\x1b[?7h", stopped_at)) << "the terminal given back";
  const std::size_t given_back = t.output.find("\x1b[?7h", stopped_at);
  ASSERT_TRUE(t.wait_for("再入力", given_back));
  const std::size_t repaint = t.output.find("\x1b[2J", given_back);
  ASSERT_NE(repaint, std::string::npos);
  EXPECT_NE(t.output.find("\x1b[40m\x1b[80X", repaint), std::string::npos) << "painted again";
  for (const char* colours : {"\x1b]10;", "\x1b]11;rgb", "\x1b]110", "\x1b]111"}) {
    EXPECT_EQ(t.output.find(colours), std::string::npos) << colours + 1;
  }
  EXPECT_EQ(t.modes().c_lflag & (ICANON | ECHO), 0U);
  ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
  const int status = t.wait_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(harness::same_modes(t.modes(), t.modes_before()));
}

// On a terminal that tells a white background, or whose COLORFGBG names one,
// every end leaves the program's last screen painted black cell by cell above
// the line below its last text, that line and the rest erased in the
// terminal's own colours for what comes after, no line below the screen
// taken (it would scroll the first row away), and the terminal's default
// colours never set nor reset.
TEST(LightTerminal, EveryEndLeavesThePaintedScreen) {
  const std::string white = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
  struct End {
    const char* what;
    const char* keys;  // typed at the title
    bool at_chart;     // after Enter twice
    int signal;        // sent instead of keys
    int status;        // exit status, or the signal
  };
  const End ends[] = {
      {"Ctrl-C at the title", "\x03", false, 0, 0},
      {"Ctrl-C at the chart", "\x03", true, 0, 0},
      {"the farewell", "\x1b", false, 0, 1},
      {"SIGTERM at the chart", nullptr, true, SIGTERM, SIGTERM},
  };
  struct Display {
    const char* graphics;
    std::string background_reply;
    const char* colours;  // COLORFGBG
  };
  const Display displays[] = {
      {"braille", white, "15;0"},
      {"kitty", white, nullptr},
      {"sixel", white, nullptr},
      {"braille", "", "0;default;15"},  // no answer: COLORFGBG decides
  };
  for (const Display& d : displays) {
    for (const End& e : ends) {
      SCOPED_TRACE(std::string(d.graphics) + ", " + (d.colours ? d.colours : "") + ", " + e.what);
      std::vector<std::string> env = ENVIRONMENT;
      env.push_back(std::string("TOV_GRAPHICS=") + d.graphics);
      if (d.colours != nullptr) env.push_back(std::string("COLORFGBG=") + d.colours);
      harness::PseudoTerminal t({TOV_BINARY, "1956,3,1"}, env);
      // ■ two columns wide, as the graphics terminal draws it.
      const Step wide_square{"■\x1b[6n", "\x1b[5;3R"};
      // The replies end with the cursor report after them: no answer is
      // owed, which every end would wait a second for.
      const Step replies{"\x1b[c", d.background_reply + "\x1b[?62;22c\x1b[5;1R"};
      for (const Step& step : {FIRST_REPORT, wide_square, replies}) {
        ASSERT_TRUE(t.wait_for(step.request));
        t.send(step.answer);
      }
      ASSERT_TRUE(t.wait_for("再入力"));
      if (e.at_chart) {
        std::this_thread::sleep_for(100ms);
        const std::size_t title = t.output.size();
        t.send("\r\r");
        ASSERT_TRUE(t.wait_for("[終了]", title));
      }
      std::this_thread::sleep_for(100ms);  // on to its wait
      if (e.signal != 0) {
        ASSERT_EQ(kill(t.pid(), e.signal), 0);
      } else {
        t.send(e.keys);
      }
      const int status = t.wait_end();
      if (e.signal != 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == e.signal) << status;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == e.status) << status;
      }
      t.read_pending();
      for (const char* colours : {"\x1b]10;", "\x1b]11;rgb", "\x1b]110", "\x1b]111"}) {
        EXPECT_EQ(t.output.find(colours), std::string::npos) << colours + 1;
      }
      EXPECT_NE(t.output.find("\x1b]11;?"), std::string::npos) << "the background asked";
      const std::size_t screen = t.output.find("\x1b[?7l");
      ASSERT_NE(screen, std::string::npos);
      harness::GraphicsTerminal shown({8, 16}, {255, 255, 255});
      shown.feed(std::string_view(t.output).substr(screen));
      EXPECT_TRUE(shown.faults().empty()) << shown.faults().front();
      const int prompt = shown.cursor_row();
      EXPECT_LE(prompt, 25) << "a line below the screen";
      int unpainted = 0, painted = 0;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          if (row < prompt) {
            unpainted += !shown.painted(row, column);
          } else {
            painted += shown.painted(row, column);
          }
        }
      }
      EXPECT_EQ(unpainted, 0) << "cells above the prompt's line on the terminal's own background";
      EXPECT_EQ(painted, 0) << "cells from the prompt's line on painted";
      EXPECT_TRUE(shown.default_rendition()) << "the terminal's own colours after the end";
    }
  }
}

// Nanoseconds a process has spent on the processor.
long long on_processor(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long nanoseconds = -1;
  stat >> nanoseconds;
  return nanoseconds;
}

// The current month's announcement pauses 2 s here. A Ctrl-C typed into it
// ends the program at once, as at a key poll; any other key waits for the
// pause to end, and the pause sleeps, keys or not.
TEST(Pause, CtrlCEndsItAtOnceOtherKeysWait) {
  using Clock = std::chrono::steady_clock;
  for (const bool interrupt : {true, false}) {
    SCOPED_TRACE(interrupt ? "Ctrl-C" : "x");
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, {"LANG=C.UTF-8", "MDELAY=1064"});
    // Answered, so that the end has no answers to wait for.
    ASSERT_TRUE(t.wait_for(QUERIES_WRITTEN));
    t.send(FIRST_REPORT.answer + SQUARE_REPORT.answer + DISPLAY_REPLIES.answer);
    ASSERT_TRUE(t.wait_for("再入力"));
    std::this_thread::sleep_for(100ms);  // on to its wait
    t.send("\r");
    ASSERT_TRUE(t.wait_for("今月"));
    std::this_thread::sleep_for(100ms);
    t.send("\r");
    ASSERT_TRUE(t.wait_for("月を調べます"));
    const auto announced = Clock::now();
    const long long used_before = on_processor(t.pid());
    std::this_thread::sleep_for(200ms);
    t.send(interrupt ? "\x03" : "x");
    if (interrupt) {
      const int status = t.wait_end();
      EXPECT_LT(Clock::now() - announced, 700ms);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      t.read_pending();
      EXPECT_NE(t.output.find("^C"), std::string::npos);
      continue;
    }
    std::this_thread::sleep_for(1500ms);
    const double used_ms = static_cast<double>(on_processor(t.pid()) - used_before) / 1e6;
    EXPECT_LT(used_ms, 50.0) << "processor time in the pause";
    const std::size_t paused = t.output.size();
    ASSERT_TRUE(t.wait_for("ミニ解説(1)", paused));
    EXPECT_GT(Clock::now() - announced, 1900ms);
    t.send("\x03");
    const int status = t.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
