// The program on a pseudo-terminal whose answers the test times. Killed
// during its start-up probe of the terminal (a cursor report, a ■, a cursor
// report, then the display's queries), the end erases what the probe drew and
// takes the late answer, so that nothing stays on the screen and nothing
// reaches the shell as typed input. Sent SIGTSTP where no shell could
// continue it, it takes the terminal again at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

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
const Step DISPLAY_REPLIES{"\x1b[c", "\x1b[?62;22c"};
const std::vector<std::string> ENVIRONMENT = {"LANG=C.UTF-8", "TERM=xterm-256color", "MDELAY=0"};

TEST(StartProbe, KilledMeanwhileLeavesNoMarkAndNoReply) {
  // Killed at the last step, whose answer comes late.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string erase;  // what the end writes after the last request
  };
  const Case cases[] = {
      {"waiting for the first report", {FIRST_REPORT}, ""},
      {"waiting for the report after the square", {FIRST_REPORT, SQUARE_REPORT}, "\x1b[5;1H\x1b[K"},
      {"waiting for the display's replies",
       {FIRST_REPORT, SQUARE_REPORT, DISPLAY_REPLIES},
       "\x1b[5;1H\x1b[J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, ENVIRONMENT);
    for (const Step& step : c.steps) {
      ASSERT_TRUE(t.wait_for(step.request));
      if (&step != &c.steps.back()) t.send(step.answer);
    }
    const std::size_t killed_at = t.output.size();
    ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
    std::this_thread::sleep_for(100ms);
    t.send(c.steps.back().answer);
    const int status = t.wait_end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    t.read_pending();
    if (!c.erase.empty()) {
      EXPECT_NE(t.output.find(c.erase, killed_at), std::string::npos);
    }
    EXPECT_TRUE(harness::same_modes(t.modes(), t.modes_before()));
    EXPECT_EQ(t.unread_input(), "");
  }
}

// The kernel does not stop an orphaned process group (the program's here,
// in a session of its own): the terminal given back for the stop is taken
// again at once, raw, repainted, and on a light terminal black again.
TEST(JobControl, AStopThatDoesNotStopTakesTheTerminalAgain) {
  const std::string black_screen = "\x1b]10;rgb:ff/ff/ff\x1b\\\x1b]11;rgb:00/00/00\x1b\\";
  const std::string own_colours = "\x1b]110\x1b\\\x1b]111\x1b\\";
  harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, ENVIRONMENT);
  const Step white{"\x1b[c", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?62;22c"};
  for (const Step& step : {FIRST_REPORT, SQUARE_REPORT, white}) {
    ASSERT_TRUE(t.wait_for(step.request));
    t.send(step.answer);
  }
  ASSERT_TRUE(t.wait_for("再入力"));
  std::this_thread::sleep_for(100ms);  // on to its wait
  const std::size_t stopped_at = t.output.size();
  ASSERT_EQ(kill(t.pid(), SIGTSTP), 0);
  ASSERT_TRUE(t.wait_for(own_colours, stopped_at));
  const std::size_t given_back = t.output.find(own_colours, stopped_at);
  ASSERT_TRUE(t.wait_for("再入力", given_back));
  const std::size_t black = t.output.find(black_screen, given_back);
  EXPECT_NE(black, std::string::npos);
  EXPECT_NE(t.output.find("\x1b[2J", black), std::string::npos);
  EXPECT_EQ(t.modes().c_lflag & (ICANON | ECHO), 0U);
  ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
  const int status = t.wait_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(harness::same_modes(t.modes(), t.modes_before()));
}

}  // namespace
