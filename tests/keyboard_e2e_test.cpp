// The real program's keyboard: input that never runs out, and a terminal that
// answers the start's queries late and in pieces, as over a slow link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

void exec_tov(const char* arguments) {
  setenv("LANG", "C.UTF-8", 1);
  setenv("TERM", "xterm", 1);
  setenv("MDELAY", "0", 1);
  execl(TOV_BINARY, "tov", "24", arguments, static_cast<char*>(nullptr));
  _exit(127);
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
    exec_tov("1956,3,1");
  }
  const auto start = Clock::now();
  EXPECT_EQ(status_within(pid, 5s), 1) << "the program did not end";
  EXPECT_LT(Clock::now() - start, 2s);
}

// The program on a pseudo-terminal, the test being its terminal.
class SlowTerminal {
 public:
  SlowTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) exec_tov("1956,3,1");
  }
  ~SlowTerminal() {
    if (pid_ > 0) finish(0ms);
    close(master_);
  }
  // Reads the program's output until it holds `text` after what the last
  // call found, and then has been quiet for `quiet`; false when the text does
  // not come within 5 s.
  bool read_until(const std::string& text, std::chrono::milliseconds quiet) {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      const std::size_t at = output.find(text, found_);
      const bool seen = at != std::string::npos;
      if (!read_for(seen ? quiet : 50ms) && seen) {
        found_ = at + text.size();
        return true;
      }
    }
    return false;
  }
  // Whatever the program writes within `time`; true when it wrote something.
  bool read_for(std::chrono::milliseconds time) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(time.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  void send(std::string_view bytes) const {
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The exit status within `limit`; -1 if the program had to be killed.
  int finish(std::chrono::milliseconds limit) {
    const int status = status_within(pid_, limit);
    pid_ = -1;
    return status;
  }
  bool running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

  std::string output;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::size_t found_ = 0;
};

const std::string CONFIRMATION = "再入力";

// A reply to the start's queries comes only after the start gave up waiting,
// in pieces 100 ms apart: the width probe's cursor report, or, where the
// probe was answered, the device attributes that end the display queries.
// It reaches the program as no key at all, and a lone Esc afterwards is the
// Esc key at once.
TEST(SlowTerminal, LateSplitReplyIsNoKey) {
  struct Case {
    const char* what;
    bool answers_probe;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"report: ESC alone, then the rest", false, {"\x1b", "[12;1R"}},
      {"report: cut in its numbers", false, {"\x1b[12", ";1R"}},
      {"report: in three pieces", false, {"\x1b", "[12;", "1R"}},
      {"report: whole", false, {"\x1b[12;1R"}},
      {"attributes: ESC alone, then the rest", true, {"\x1b", "[?62;c"}},
      {"attributes after a version string, ESC alone",
       true,
       {"\x1bP>|XTerm(379)\x1b", "\\\x1b", "[?64;1;2;6c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlowTerminal t;
    ASSERT_TRUE(t.read_until("\x1b[6n", 0ms));
    if (c.answers_probe) {
      t.send("\x1b[3;1R");
      ASSERT_TRUE(t.read_until("\x1b[6n", 0ms));
      t.send("\x1b[3;2R");
      ASSERT_TRUE(t.read_until("\x1b[c", 0ms));  // the device attributes, never answered
    }
    ASSERT_TRUE(t.read_until(CONFIRMATION, 100ms));  // the start gave up; the program waits
    for (const std::string& piece : c.pieces) {
      t.send(piece);
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(t.read_for(300ms)) << "the program took a key";
    ASSERT_TRUE(t.running());
    const auto esc = Clock::now();
    t.send("\x1b");  // Esc at the confirmation ends the program
    EXPECT_EQ(t.finish(2s), 1);
    EXPECT_LT(Clock::now() - esc, 500ms);
  }
}

// An Esc typed while the report is owed is still the Esc key: it waits at
// most until about a second after the probe.
TEST(SlowTerminal, EscWhileTheReportIsOwedEndsWithinASecond) {
  SlowTerminal t;
  ASSERT_TRUE(t.read_until("\x1b[6n", 0ms));
  const auto asked = Clock::now();
  ASSERT_TRUE(t.read_until(CONFIRMATION, 50ms));
  t.send("\x1b");
  EXPECT_EQ(t.finish(3s), 1);
  EXPECT_LT(Clock::now() - asked, 1500ms);
}

}  // namespace
