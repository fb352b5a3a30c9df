// The real program's keyboard: input that never runs out, a terminal that
// answers the start's queries late and in pieces, as over a slow link, and
// characters that an input method sends in pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> ENVIRONMENT = {"LANG=C.UTF-8", "TERM=xterm", "MDELAY=0"};

// The exit status of a child, or -1 if it has not ended within `limit` (it is
// then killed).
int status_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keys from /dev/zero: every byte 0 reads as ESC. The flush before the
// confirmation takes only what is waiting, and the next ESC ends the program.
TEST(EndlessKeyboard, ZeroBytesEndTheProgramAtTheConfirmation) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int zero = open("/dev/zero", O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    dup2(zero, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> environment;
    for (const std::string& e : ENVIRONMENT) environment.push_back(const_cast<char*>(e.c_str()));
    environment.push_back(nullptr);
    execle(TOV_BINARY, "tov", "24", "1956,3,1", static_cast<char*>(nullptr), environment.data());
    _exit(127);
  }
  const auto start = Clock::now();
  EXPECT_EQ(status_within(pid, 5s), 1) << "the program did not end";
  EXPECT_LT(Clock::now() - start, 2s);
}

const std::string CONFIRMATION = "再入力";

// The exit code within `limit`; -1 if the program had to be killed.
int exit_code(harness::PseudoTerminal& t, std::chrono::milliseconds limit) {
  const int status = t.wait_end(limit);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A reply to the start's queries comes only after the start gave up waiting,
// in pieces 100 ms apart: the width probe's cursor report, or, where the
// probe was answered, the device attributes and the cursor report that end
// the display queries;
// soon after the start, or seconds later over a slow link. It reaches the
// program as no key at all, and a lone Esc afterwards is the Esc key at once.
TEST(SlowTerminal, LateSplitReplyIsNoKey) {
  struct Case {
    const char* what;
    bool answers_probe;
    std::vector<std::string> pieces;
    std::chrono::milliseconds late = 0ms;  // after the query, at least
  };
  const Case cases[] = {
      {"report: ESC alone, then the rest", false, {"\x1b", "[12;1R"}},
      {"report: cut in its numbers", false, {"\x1b[12", ";1R"}},
      {"report: in three pieces", false, {"\x1b", "[12;", "1R"}},
      {"report: whole", false, {"\x1b[12;1R"}},
      {"report 1.5 s late: ESC alone, then the rest", false, {"\x1b", "[12;1R"}, 1500ms},
      {"attributes: ESC alone, then the rest", true, {"\x1b", "[?62;c\x1b[3;2R"}},
      {"attributes after a version string, ESC alone",
       true,
       {"\x1bP>|XTerm(379)\x1b", "\\\x1b", "[?64;1;2;6c\x1b[3;2R"}},
      {"the last cursor report, ESC alone", true, {"\x1b[?62;c\x1b", "[3;2R"}},
      {"attributes 2 s late: ESC alone, then the rest", true, {"\x1b", "[?62;c\x1b[3;2R"}, 2000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, ENVIRONMENT);
    ASSERT_TRUE(t.wait_for("\x1b[6n"));
    if (c.answers_probe) {
      t.send("\x1b[3;1R");
      ASSERT_TRUE(t.wait_for("\x1b[6n", t.output.size()));
      t.send("\x1b[3;2R");
      ASSERT_TRUE(t.wait_for("\x1b[c"));  // the display queries, never answered
    }
    const auto asked = Clock::now();
    ASSERT_TRUE(t.wait_for(CONFIRMATION));  // the start gave up; the program waits
    ASSERT_TRUE(t.wait_quiet(100ms));
    std::this_thread::sleep_until(asked + c.late);
    for (const std::string& piece : c.pieces) {
      t.send(piece);
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(t.read_for(300ms), 0U) << "the program took a key";
    ASSERT_FALSE(t.ended());
    const auto esc = Clock::now();
    t.send("\x1b");  // Esc at the confirmation ends the program
    EXPECT_EQ(exit_code(t, 2s), 1);
    EXPECT_LT(Clock::now() - esc, 500ms);
  }
}

// An Esc typed while the report is owed is still the Esc key: it waits for
// the reply at most until about 3 s after the probe.
TEST(SlowTerminal, EscWhileTheReportIsOwedEndsWithinTheBound) {
  harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, ENVIRONMENT);
  ASSERT_TRUE(t.wait_for("\x1b[6n"));
  const auto asked = Clock::now();
  ASSERT_TRUE(t.wait_for(CONFIRMATION));
  ASSERT_TRUE(t.wait_quiet(50ms));
  t.send("\x1b");
  EXPECT_EQ(exit_code(t, 5s), 1);
  EXPECT_LT(Clock::now() - asked, 3500ms);
}

// A character typed through an input method may come in two reads far apart
// (the year as full-width digits, each its first byte, then the other two);
// it is kept, and a character left unfinished is nothing, the next key kept.
TEST(SlowTerminal, CharactersSplitAcrossReadsAreKept) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::chrono::milliseconds gap;
  };
  const auto split = [](const std::string& text) {
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < text.size(); i += 3) {
      pieces.push_back(text.substr(i, 1));
      pieces.push_back(text.substr(i + 1, 2));
    }
    return pieces;
  };
  const Case cases[] = {
      {"5 ms apart", split("１９５６"), 5ms},
      {"100 ms apart", split("１９５６"), 100ms},
      {"500 ms apart", split("１９５６"), 500ms},
      {"a character left unfinished", {"\xe3", "\xe3\x81", "1956"}, 100ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::PseudoTerminal t({TOV_BINARY, "24"}, ENVIRONMENT);
    ASSERT_TRUE(t.wait_for("\x1b[6n"));
    t.send("\x1b[3;1R");
    ASSERT_TRUE(t.wait_for("\x1b[6n", t.output.size()));
    t.send("\x1b[3;2R");
    ASSERT_TRUE(t.wait_for("\x1b[c"));
    t.send("\x1b[?62;c\x1b[3;2R");
    ASSERT_TRUE(t.wait_for("西暦年"));
    ASSERT_TRUE(t.wait_quiet(50ms));
    for (const std::string& piece : c.pieces) {
      t.send(piece);
      std::this_thread::sleep_for(c.gap);
    }
    t.send("\r3\r1\r\r");  // and the current month
    EXPECT_TRUE(t.wait_for("1956年 3月 1日(木) 生まれ")) << t.output.substr(t.output.size() - 600);
  }
}

}  // namespace
