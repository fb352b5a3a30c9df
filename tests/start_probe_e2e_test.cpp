// The program killed during its start-up probe of the terminal (a cursor
// report, a ■, a cursor report), on a pseudo-terminal that answers when the
// test says: the end erases the square and takes the late answer, so that
// nothing stays on the screen and nothing reaches the shell as typed input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "harness/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

constexpr std::string_view POSITION_REQUEST = "\x1b[6n";

TEST(StartProbe, KilledMeanwhileLeavesNoMarkAndNoReply) {
  struct Case {
    const char* what;
    bool first_answered;
    std::string_view late_answer;
  };
  const Case cases[] = {
      {"waiting for the first report", false, "\x1b[5;1R"},
      {"waiting for the report after the square", true, "\x1b[5;2R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, {"LANG=C.UTF-8", "MDELAY=0"});
    ASSERT_TRUE(t.wait_for(POSITION_REQUEST));
    std::size_t square = std::string::npos;
    if (c.first_answered) {
      t.send("\x1b[5;1R");
      ASSERT_TRUE(t.wait_for(std::string("■") + std::string(POSITION_REQUEST)));
      square = t.output.find("■");
    }
    ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
    std::this_thread::sleep_for(100ms);
    t.send(c.late_answer);
    const int status = t.wait_end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    t.read_pending();
    if (square != std::string::npos) {
      EXPECT_NE(t.output.find("\x1b[5;1H\x1b[K", square), std::string::npos);
    }
    EXPECT_TRUE(harness::same_modes(t.modes(), t.modes_before()));
    EXPECT_EQ(t.unread_input(), "");
  }
}

}  // namespace
