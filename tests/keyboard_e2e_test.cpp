// The real program's keyboard: input that never runs out, a terminal that
// answers the start's queries late and in pieces, as over a slow link (every
// end takes the answers still owed), and characters that an input method
// sends in pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/pseudo_terminal.h"
#include "harness/session.h"
#include "harness/shell.h"
#include "platform/terminal/asking/display_probe.h"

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

// Starts the program without a birthday, keys from `in`, output to `out`;
// `other` is closed in the child.
pid_t start_tov(int in, int out, int other) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(other);
    // AddressSanitizer's quarantine would keep freed memory resident.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":quarantine_size_mb=0").c_str(), 1);
    for (const std::string& e : ENVIRONMENT) putenv(const_cast<char*>(e.c_str()));
    execl(TOV_BINARY, "tov", "24", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits for a child to end; its peak resident memory in kB.
long peak_kb(pid_t pid) {
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

// Keys that never run out and never make a valid birthday, output to a file:
// the program never waits for a key, yet what it has written shows within
// half a second, and its memory stays within half again that of a run whose
// keyboard ends at once (4.4 MB in a Release build; 75 MB after 1.5 s when
// the output was held until a wait). Lines of "y" keep making output; zero bytes (an Esc and the
// key after it, both dropped) make none after the dialog.
TEST(EndlessKeyboard, OutputToAFileShowsInBoundedMemory) {
  namespace fs = std::filesystem;
  const fs::path out = fs::temp_directory_path() / ("tov-endless-" + std::to_string(getpid()));
  const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null = open("/dev/null", O_RDONLY);
  const long ordinary_kb = peak_kb(start_tov(null, file, -1));
  struct Case {
    const char* what;
    bool from_yes;
    bool keeps_growing;
  };
  for (const Case& c : {Case{"yes", true, true}, Case{"/dev/zero", false, false}}) {
    SCOPED_TRACE(c.what);
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(ftruncate(file, 0), 0);
    const pid_t yes = c.from_yes ? fork() : -1;
    if (yes == 0) {
      dup2(keys[1], STDOUT_FILENO);
      close(keys[0]);
      execlp("yes", "yes", static_cast<char*>(nullptr));
      _exit(127);
    }
    const int zero = open("/dev/zero", O_RDONLY);
    const pid_t pid = start_tov(c.from_yes ? keys[0] : zero, file, keys[1]);
    for (int fd : {keys[0], keys[1], zero}) close(fd);
    std::this_thread::sleep_for(500ms);
    const bool dialog_shown =
        harness::read_file(out).find(harness::sj("西暦年")) != std::string::npos;
    const std::uintmax_t early = fs::file_size(out);
    std::this_thread::sleep_for(1000ms);
    const std::uintmax_t late = fs::file_size(out);
    kill(pid, SIGKILL);
    const long endless_kb = peak_kb(pid);
    if (yes > 0) waitpid(yes, nullptr, 0);
    EXPECT_TRUE(dialog_shown) << "the birthday dialog not written after half a second";
    if (c.keeps_growing) {
      EXPECT_GT(late, early) << "the output stopped growing";
    }
    EXPECT_LT(endless_kb, ordinary_kb * 3 / 2)
        << "peak resident memory in kB, an ordinary run's " << ordinary_kb;
  }
  close(file);
  close(null);
  fs::remove(out);
}

const std::string CONFIRMATION = "再入力";
// The end of the start's one write of queries, and the answers to its
// width probe (■ one column wide).
const std::string QUERIES_WRITTEN =
    "\x1b"
    "8\x1b[J";
const std::string WIDTH_ANSWERED = "\x1b[3;1R\x1b[3;2R";

// The exit code within `limit`; -1 if the program had to be killed.
int exit_code(harness::PseudoTerminal& t, std::chrono::milliseconds limit) {
  const int status = t.wait_end(limit);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A reply to the start's queries comes only after the start gave up waiting,
// in pieces 100 ms apart: the width probe's cursor report, or, where the
// probe was answered in time, the device attributes and the cursor report
// that end the queries;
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
    ASSERT_TRUE(t.wait_for(QUERIES_WRITTEN));
    if (c.answers_probe) t.send(WIDTH_ANSWERED);  // the display queries never answered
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

// At every end while the terminal still owes answers (the start's, which
// the start stopped waiting for, or the cell size asked again after a resize
// in sixel or kitty mode), the end waits a moment for them and takes them:
// nothing is left for the shell to read as typed, and the terminal's modes
// are as they were.
TEST(SlowTerminal, EveryEndTakesTheAnswersStillOwed) {
  const std::string display = "\x1b[?62;4c\x1b[3;1R";  // the attributes, the last report
  const std::string cell_size = "\x1b[6;16;8t\x1b[?62;4c";
  struct Case {
    const char* what;
    const char* graphics;  // TOV_GRAPHICS
    std::string at_once;   // answered at once to the start's queries
    bool resize;           // then resized, which asks the cell size
    int signal;            // the end: this signal, or 0 for Ctrl-C
    int then;              // a signal sent 100 ms into the end's wait, or 0
    std::string late;      // answered 300 ms after the end began
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C during the start's queries", "auto", "", false, 0, 0, WIDTH_ANSWERED + display, 0},
      {"Ctrl-C while the display's answers are owed", "auto", WIDTH_ANSWERED, false, 0, 0, display,
       0},
      {"Ctrl-C after a resize in sixel mode", "sixel", WIDTH_ANSWERED + display, true, 0, 0,
       cell_size, 0},
      {"SIGTERM after a resize in sixel mode", "sixel", WIDTH_ANSWERED + display, true, SIGTERM, 0,
       cell_size, 128 + SIGTERM},
      {"Ctrl-C after a resize in kitty mode", "kitty", WIDTH_ANSWERED + display, true, 0, 0,
       cell_size, 0},
      // A signal cannot cut the end short before it has given the terminal back.
      {"Ctrl-C after a resize, then SIGTERM while the answers are awaited", "sixel",
       WIDTH_ANSWERED + display, true, 0, SIGTERM, cell_size, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment = ENVIRONMENT;
    environment.push_back(std::string("TOV_GRAPHICS=") + c.graphics);
    harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, environment);
    ASSERT_TRUE(t.wait_for(QUERIES_WRITTEN));
    if (!c.at_once.empty()) t.send(c.at_once);
    if (c.resize) {
      ASSERT_TRUE(t.wait_for(CONFIRMATION));
      ASSERT_TRUE(t.wait_quiet(100ms));
      const std::size_t before = t.output.size();
      t.resize(80, 24);
      ASSERT_TRUE(t.wait_for(platform::CELL_SIZE_QUERIES, before)) << "the cell size is not asked";
    }
    const auto ended = Clock::now();
    if (c.signal != 0) {
      ASSERT_EQ(kill(t.pid(), c.signal), 0);
    } else {
      t.send("\x03");
    }
    if (c.then != 0) {
      std::this_thread::sleep_for(100ms);
      ASSERT_EQ(kill(t.pid(), c.then), 0);
    }
    std::this_thread::sleep_until(ended + 300ms);
    t.send(c.late);
    const int status = t.wait_end();
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.status);
    EXPECT_TRUE(harness::same_modes(t.modes(), t.modes_before()));
    EXPECT_EQ(t.unread_input(), "");
  }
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
    ASSERT_TRUE(t.wait_for(QUERIES_WRITTEN));
    t.send(WIDTH_ANSWERED + "\x1b[?62;c\x1b[3;2R");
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

// How long a lone Esc at the birthday dialog's year takes to bring the
// farewell (its bell): keys from a pipe, where what is already there decides
// at once, and from a terminal, where a key's sequence may come in pieces
// and the byte after an ESC is waited for 25 ms. The quickest of a few runs,
// so that the machine's load does not decide.
TEST(LoneEsc, DecidedAtOnceFromAPipeAfter25MsFromATerminal) {
  const auto from_pipe = []() -> std::chrono::duration<double, std::milli> {
    int keys[2], out[2];
    if (pipe(keys) != 0 || pipe(out) != 0) return 1h;
    const pid_t pid = start_tov(keys[0], out[1], keys[1]);
    close(keys[0]);
    close(out[1]);
    std::string output;
    const auto read_some = [&] {
      pollfd p{out[0], POLLIN, 0};
      char buffer[4096];
      const ssize_t n = poll(&p, 1, 2000) > 0 ? read(out[0], buffer, sizeof buffer) : 0;
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
      return n > 0;
    };
    while (output.find(harness::sj("西暦年")) == std::string::npos && read_some()) {
    }
    std::this_thread::sleep_for(50ms);  // on to its wait
    const std::size_t before = output.size();
    const auto esc = Clock::now();
    const bool written = write(keys[1], "\x1b", 1) == 1;
    while (output.find('\a', before) == std::string::npos && read_some()) {
    }
    const auto took = Clock::now() - esc;
    while (read_some()) {
    }
    close(keys[1]);
    close(out[0]);
    const int status = status_within(pid, 1s);
    return written && status == 1 ? took : 1h;
  };
  const auto from_terminal = []() -> std::chrono::duration<double, std::milli> {
    harness::PseudoTerminal t({TOV_BINARY, "24"}, ENVIRONMENT);
    // Every query answered: no reply is owed when the Esc comes.
    if (!t.wait_for(QUERIES_WRITTEN)) return 0ms;
    t.send(WIDTH_ANSWERED + "\x1b[?62;c\x1b[3;1R");
    if (!t.wait_for("西暦年") || !t.wait_quiet(50ms)) return 0ms;
    const std::size_t before = t.output.size();
    const auto esc = Clock::now();
    t.send("\x1b");
    if (!t.wait_for("\a", before)) return 0ms;
    const auto took = Clock::now() - esc;
    return exit_code(t, 2s) == 1 ? took : 0ms;
  };
  std::chrono::duration<double, std::milli> pipe_quickest = 1h, terminal_quickest = 1h;
  for (int run = 0; run < 3; ++run) {
    pipe_quickest = std::min(pipe_quickest, from_pipe());
    terminal_quickest = std::min(terminal_quickest, from_terminal());
  }
  EXPECT_LT(pipe_quickest, 15ms);
  EXPECT_GE(terminal_quickest, 25ms);
  EXPECT_LT(terminal_quickest, 500ms);
}

}  // namespace
