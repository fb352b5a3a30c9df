// The program killed during its start-up probe of the terminal (a cursor
// report, a ■, a cursor report), on a pseudo-terminal that answers when the
// test says: the end erases the square and takes the late answer, so that
// nothing stays on the screen and nothing reaches the shell as typed input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "harness/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

TEST(StartProbe, KilledMeanwhileLeavesNoMarkAndNoReply) {
  // What the terminal waits for in the output and then answers; killed at
  // the last, whose answer comes late.
  struct Step {
    std::string request;
    std::string answer;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string erase;  // what the end writes after the last request
  };
  const Step first{"\x1b[6n", "\x1b[5;1R"};
  const Step square{"■\x1b[6n", "\x1b[5;2R"};
  const Step display{"\x1b[c", "\x1b[?62;22c"};
  const Case cases[] = {
      {"waiting for the first report", {first}, ""},
      {"waiting for the report after the square", {first, square}, "\x1b[5;1H\x1b[K"},
      {"waiting for the display's replies", {first, square, display}, "\x1b[5;1H\x1b[J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, {"LANG=C.UTF-8", "MDELAY=0"});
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

}  // namespace
