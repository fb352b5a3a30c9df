// The program in a real terminal emulator: tmux, with the date fixed by
// libfaketime. The rows tmux shows are compared with the screen model of the same
// session run in-process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/fixed_time.h"
#include "harness/lab.h"
#include "harness/session.h"
#include "harness/terminal_text.h"
#include "harness/tmux.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::read_file;
using harness::Script;

using harness::FIXED_DATE;
using harness::FIXED_TIME;

// Row r of captured rows, empty past the last.
std::string row_of(const std::vector<std::string>& rows, int r) {
  return r >= 0 && static_cast<std::size_t>(r) < rows.size() ? rows[static_cast<std::size_t>(r)]
                                                             : "";
}

// A tmux window that runs the program from a small shell script, which notes
// the terminal modes before and after and then prints "PROMPT" and the
// program's exit status where the program left the cursor, as a shell's
// prompt would be.
class Terminal {
 public:
  // `before` and `after` are shell lines run before and after the program.
  Terminal(const std::string& arguments, int columns = 80, int rows = 25,
           const std::string& before = "", const std::string& after = "") {
    char name[] = "/tmp/tov-terminal-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "run.sh") << "stty -g > modes-before\n"
                                   << before << "MDELAY=0 " << harness::fixed_time(FIXED_TIME)
                                   << TOV_BINARY << " " << arguments << "\n"
                                   << after << "status=$?\nstty -g > modes-after\n"
                                   << "printf PROMPT$status\nexec sleep 3600\n";
    window_.emplace("sh run.sh", columns, rows, dir_);
  }
  ~Terminal() {
    window_.reset();
    fs::remove_all(dir_);
  }

  // The visible rows, 1-based (rows()[0] is empty); with escapes, their SGR too.
  std::vector<std::string> rows(bool escapes = false) const {
    std::vector<std::string> rows{""};
    std::istringstream lines(window_->screen(escapes));
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
  }
  std::string shown() const { return window_->screen(); }
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& ready) const {
    return window_->wait_until([&](const std::string&) { return ready(rows()); });
  }
  bool wait_for(const std::string& text) const { return window_->wait_for(text); }
  void keys(const std::string& name) const { window_->key(name); }
  void type(const std::string& text) const { window_->text(text); }
  void resize(int columns, int rows) const { window_->resize(columns, rows); }
  std::string title() const { return window_->command("display -p -t t '#{pane_title}'"); }
  // From now on, the bytes the program writes are kept; wire() returns them.
  void record() const {
    window_->command("pipe-pane -t t -o 'cat >> " + (dir_ / "wire").string() + "'");
  }
  std::string wire() const { return read_file(dir_ / "wire"); }

  struct Cursor {
    int row;
    int column;
    bool visible;
  };
  Cursor cursor() const {
    Cursor c{};
    int visible = 0;
    std::istringstream(
        window_->command("display -p -t t '#{cursor_y} #{cursor_x} #{cursor_flag}'")) >>
        c.row >> c.column >> visible;
    ++c.row;
    ++c.column;
    c.visible = visible != 0;
    return c;
  }
  // The program's process, found by its working directory.
  pid_t program() const { return harness::process_in(dir_, TOV_BINARY); }
  std::string tty() const {
    std::string name = window_->command("display -p -t t '#{pane_tty}'");
    if (!name.empty()) name.pop_back();
    return name;
  }
  bool wrapping() const { return window_->command("display -p -t t '#{wrap_flag}'") == "1\n"; }
  // A file in the directory the script runs in.
  fs::path file(const std::string& name) const { return dir_ / name; }
  bool modes_restored() const {
    const std::string before = read_file(dir_ / "modes-before");
    return !before.empty() && before == read_file(dir_ / "modes-after");
  }

 private:
  fs::path dir_;
  std::optional<harness::Tmux> window_;
};

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!harness::installed("tmux") || !harness::fixed_time_available()) {
      GTEST_SKIP() << "needs tmux and libfaketime";
    }
  }
};

// The screen model after the same keys, typed in-process.
std::unique_ptr<harness::Result> model_after(const std::string& tail, const std::string& keys) {
  return harness::run_session(
      {.command_tail = tail, .script = Script().type(keys), .date = FIXED_DATE});
}

// Waits until the terminal's rows show the model's (the last frame may still
// be on its way), then compares them row by row.
void expect_rows_match(const Terminal& t, const harness::Result& model, int rows, int columns) {
  std::vector<std::string> expected{""};
  for (int row = 1; row <= rows; ++row) {
    expected.push_back(harness::narrow_terminal_row(model.machine.screen, row, columns));
  }
  const auto text_of = [rows](const std::vector<std::string>& captured) {
    std::vector<std::string> text{""};
    for (int row = 1; row <= rows; ++row) {
      text.push_back(harness::text_of_captured_row(row_of(captured, row)));
    }
    return text;
  };
  t.wait_until([&](const auto& captured) { return text_of(captured) == expected; });
  const std::vector<std::string> shown = text_of(t.rows());
  for (int row = 1; row <= rows; ++row) {
    EXPECT_EQ(row_of(shown, row), row_of(expected, row)) << "row " << row;
  }
}

const std::string PAGE_1 = "ミニ解説(1)";
const std::string PAGE_2 = "ミニ解説(2)";
const std::string CONFIRMATION = "あなたの誕生日は、";

// Confirms the command-line birthday and takes the current month.
bool reach_chart(const Terminal& t) {
  if (!t.wait_for(CONFIRMATION)) return false;
  t.keys("Enter");
  t.keys("Enter");
  return t.wait_for(PAGE_1);
}

TEST_F(TerminalTest, TitleAndChartShowWhatTheScreenModelHolds) {
  Terminal t("24 1956,3,1");
  ASSERT_TRUE(t.wait_for(CONFIRMATION));
  expect_rows_match(t, *model_after("24 1956,3,1", ""), 25, 80);  // the block letters among them
  ASSERT_TRUE(reach_chart(t));
  expect_rows_match(t, *model_after("24 1956,3,1", "\r\r"), 25, 80);
  EXPECT_FALSE(t.cursor().visible);
  const std::vector<std::string> coloured = t.rows(true);
  EXPECT_NE(row_of(coloured, 18).find("\x1b[36m*･･････････ バイオリズム"), std::string::npos)
      << row_of(coloured, 18);
}

// Inside tmux the display probe leaves out the kitty query (tmux would take
// it for the pane's title), and the chart is braille.
TEST_F(TerminalTest, TmuxGetsBrailleAndKeepsItsPaneTitle) {
  Terminal t("24 1956,3,1");
  ASSERT_TRUE(reach_chart(t));
  EXPECT_EQ(t.title().find("a=q"), std::string::npos) << t.title();
  const std::vector<std::string> rows = t.rows();
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find("\xe2\xa0") != std::string::npos || row.find("\xe2\xa1") != std::string::npos ||
           row.find("\xe2\xa2") != std::string::npos || row.find("\xe2\xa3") != std::string::npos;
  })) << t.shown();
  expect_rows_match(t, *model_after("24 1956,3,1", "\r\r"), 25, 80);
}

TEST_F(TerminalTest, ArrowKeysAreOneKeyEachAndEscAloneRestarts) {
  Terminal t("24 1956,3,1");
  ASSERT_TRUE(reach_chart(t));
  t.keys("Right");
  ASSERT_TRUE(t.wait_for(PAGE_2));
  t.keys("Up");
  ASSERT_TRUE(t.wait_for("ミニ解説(3)"));
  t.keys("Home");  // dropped whole, no key at all
  t.keys("Right");
  ASSERT_TRUE(t.wait_for("ミニ解説(4)"));
  EXPECT_NE(row_of(t.rows(), 16).find("生まれ"), std::string::npos);  // still the chart
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for(CONFIRMATION));  // the title again, with the confirmation
}

TEST_F(TerminalTest, BackspaceEditsAYearTypedInFullWidthDigits) {
  Terminal t("24");
  ASSERT_TRUE(t.wait_for("あなたの誕生日は？"));
  t.type("１９５７");
  t.keys("BSpace");
  t.type("６");
  ASSERT_TRUE(t.wait_for("西暦年  １９５６"));
  t.keys("Enter");
  t.type("3");
  t.keys("Enter");
  t.type("1");
  t.keys("Enter");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for(PAGE_1));
  EXPECT_TRUE(t.wait_for("1956年 3月 1日(木) 生まれ"));
}

// tmux tells no background: the screen is painted as on a light terminal.
// Painted or not, the program's text is left where it was and the prompt
// follows it, below its last text, so that no row of the screen scrolls away.
struct Background {
  const char* what;
  const char* before;  // the shell line before the program
};
const Background BACKGROUNDS[] = {
    {"COLORFGBG dark", "export COLORFGBG='15;0'\n"},
    {"no background told", "unset COLORFGBG\n"},
};

TEST_F(TerminalTest, FarewellStaysOnRow10AndThePromptFollowsOnRow23) {
  for (const Background& b : BACKGROUNDS) {
    SCOPED_TRACE(b.what);
    Terminal t("24 1956,3,1", 80, 25, b.before);
    ASSERT_TRUE(t.wait_for(CONFIRMATION));
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("PROMPT1"));
    const std::vector<std::string> rows = t.rows();
    const int farewell = 10;
    const int prompt = 23;
    for (int row = 1; row < static_cast<int>(rows.size()); ++row) {
      if (row == farewell) {
        EXPECT_EQ(row_of(rows, row), std::string(24, ' ') + "★ ☆ ★ ☆   ま た ね  ☆ ★ ☆ ★");
      } else if (row == prompt) {
        EXPECT_EQ(row_of(rows, row), "PROMPT1");
      } else {
        EXPECT_EQ(harness::text_of_captured_row(row_of(rows, row)), "") << "row " << row;
      }
    }
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_TRUE(t.modes_restored());
  }
}

// Under a plain locale (C, POSIX: no UTF-8 in it) tmux, which takes UTF-8,
// still gets UTF-8: the title and the farewell as under a UTF-8 locale.
TEST_F(TerminalTest, APlainLocaleInAUtf8TerminalGetsUtf8) {
  for (const char* locale : {"C", "POSIX"}) {
    SCOPED_TRACE(locale);
    Terminal t("24 1956,3,1", 80, 25,
               std::string("export COLORFGBG='15;0'; unset LC_ALL LC_CTYPE; export LANG=") +
                   locale + "\n");
    ASSERT_TRUE(t.wait_for(CONFIRMATION)) << t.shown();
    expect_rows_match(t, *model_after("24 1956,3,1", ""), 25, 80);
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("PROMPT1"));
    EXPECT_EQ(row_of(t.rows(), 10), std::string(24, ' ') + "★ ☆ ★ ☆   ま た ね  ☆ ★ ☆ ★");
  }
}

TEST_F(TerminalTest, CtrlCEndsWithCaretCAndStatusZero) {
  for (const Background& b : BACKGROUNDS) {
    SCOPED_TRACE(b.what);
    Terminal t("24 1956,3,1", 80, 25, b.before);
    ASSERT_TRUE(reach_chart(t));
    t.keys("C-c");
    ASSERT_TRUE(t.wait_for("PROMPT0"));
    const std::vector<std::string> rows = t.rows();
    const int guide = 24;
    EXPECT_TRUE(row_of(rows, guide).ends_with("..解説 ^C")) << row_of(rows, guide);
    EXPECT_EQ(row_of(rows, 25), "PROMPT0");  // on a line of its own
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_TRUE(t.modes_restored());
  }
}

TEST_F(TerminalTest, UsageErrorAppearsInlineUnderThePrompt) {
  Terminal t("1956,13,1", 80, 25, "printf 'earlier output\\n$ '\n");
  ASSERT_TRUE(t.wait_for("PROMPT1"));
  const std::vector<std::string> rows = t.rows();
  ASSERT_GE(rows.size(), 5U);
  EXPECT_EQ(rows[1], "earlier output");
  EXPECT_EQ(rows[2], "$ ★ パラメータが異常です。　例) A>TOV 24  1956,3,1");
  EXPECT_EQ(rows[3], "　　　　　　　　　　　　　　　　　[ﾄﾞｯﾄ][誕生日]");
  EXPECT_EQ(rows[4], "PROMPT1");
}

TEST_F(TerminalTest, ResizeRepaintsAndASmallTerminalShowsWhatFits) {
  Terminal t("24 1956,3,1");
  ASSERT_TRUE(reach_chart(t));
  const auto model = model_after("24 1956,3,1", "\r\r");
  t.resize(50, 20);
  expect_rows_match(t, *model, 20, 50);
  t.resize(80, 25);
  t.keys("Right");
  ASSERT_TRUE(t.wait_for(PAGE_2));
  expect_rows_match(t, *model_after("24 1956,3,1", "\r\rx"), 25, 80);
}

// tmux answers neither sixel nor the cell size, but the override gives sixel
// frames: after a resize the cell size is asked again, the frames are braille
// until the device attributes asked after it show no answer is coming, and
// sixel pictures come back in the cell size known before.
TEST_F(TerminalTest, SixelResizeAsksTheCellSizeAgain) {
  Terminal t("1956,3,1", 80, 25, "TOV_GRAPHICS=sixel ");
  t.record();
  ASSERT_TRUE(reach_chart(t));
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    return t.wire().find("\x1bP") != std::string::npos;
  })) << "no sixel picture in the chart's frame";
  t.resize(70, 24);
  std::size_t query = std::string::npos;
  ASSERT_TRUE(t.wait_until([&](const auto&) {
    const std::string wire = t.wire();
    query = wire.rfind("\x1b[16t\x1b[14t\x1b[?2;1;0S\x1b[c");
    return query != std::string::npos && wire.find("\x1bP", query) != std::string::npos;
  })) << "no picture after the resize";
  const std::string after = t.wire().substr(query);
  const std::size_t picture = after.find("\x1bP");
  EXPECT_NE(after.substr(0, picture).find("\x1b[2J"), std::string::npos);
  EXPECT_NE(after.substr(0, picture).find("\xe2\xa0"), std::string::npos)
      << "braille until the terminal has answered";
}

// A TOV_GRAPHICS the program does not know is named once the terminal is
// given back, whatever the end, on the line above the shell's prompt: told
// at start, the title's clear wiped it before anyone could read it.
TEST_F(TerminalTest, UnknownGraphicsSettingIsToldAfterEveryEnd) {
  const struct {
    const char* end;
    bool at_chart;    // or at the birthday confirmation
    const char* key;  // null: SIGTERM
    int status;
    std::size_t shell_lines;  // the shell's own above its prompt ("Terminated")
  } ends[] = {{"the farewell", false, "Escape", 1, 0},
              {"Ctrl-C at the chart", true, "C-c", 0, 0},
              {"SIGTERM", false, nullptr, 128 + SIGTERM, 1}};
  const std::string told =
      "tov: TOV_GRAPHICS=sixels is none of kitty, sixel, braille, auto; the terminal decides";
  for (const auto& e : ends) {
    SCOPED_TRACE(e.end);
    Terminal t("24 1956,3,1", 100, 25, "TOV_GRAPHICS=sixels ");  // the line is 85 wide
    ASSERT_TRUE(e.at_chart ? reach_chart(t) : t.wait_for(CONFIRMATION)) << t.shown();
    if (e.key != nullptr) {
      t.keys(e.key);
    } else {
      const pid_t pid = t.program();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, SIGTERM), 0);
    }
    const std::string prompt = "PROMPT" + std::to_string(e.status);
    ASSERT_TRUE(t.wait_for(prompt)) << t.shown();
    const std::vector<std::string> rows = t.rows();
    std::size_t at = 1;
    while (at < rows.size() && rows[at].find(prompt) == std::string::npos) ++at;
    ASSERT_LT(at, rows.size());
    ASSERT_GT(at, e.shell_lines + 1);
    EXPECT_EQ(rows[at - 1 - e.shell_lines], told) << t.shown();
    EXPECT_EQ(t.shown().find(told), t.shown().rfind(told)) << "told once";
  }
}

// Every signal whose default action ends the program (SIGXFSZ aside: a write
// over the file-size limit fails instead), and the keyboard's end.
TEST_F(TerminalTest, EveryEndRestoresTheTerminal) {
  struct Case {
    std::string what;
    int signal;  // 0: the keyboard ends
    int status;
  };
  std::vector<Case> cases = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"SIGINT", SIGINT, 128 + SIGINT},
      {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
      {"SIGPIPE", SIGPIPE, 128 + SIGPIPE},
      {"SIGALRM", SIGALRM, 128 + SIGALRM},
      {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},
      {"SIGUSR2", SIGUSR2, 128 + SIGUSR2},
      {"SIGVTALRM", SIGVTALRM, 128 + SIGVTALRM},
      {"SIGPROF", SIGPROF, 128 + SIGPROF},
      {"SIGIO", SIGIO, 128 + SIGIO},
      {"SIGPWR", SIGPWR, 128 + SIGPWR},
      {"SIGSTKFLT", SIGSTKFLT, 128 + SIGSTKFLT},
      {"SIGXCPU", SIGXCPU, 128 + SIGXCPU},
      {"SIGTRAP", SIGTRAP, 128 + SIGTRAP},
      {"a crash", SIGSEGV, 128 + SIGSEGV},
      {"SIGABRT", SIGABRT, 128 + SIGABRT},
      {"keyboard end", 0, 1},
  };
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    cases.push_back({"SIGRTMIN+" + std::to_string(s - SIGRTMIN), s, 128 + s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Terminal t(std::string("24 1956,3,1") + (c.signal == 0 ? " < /dev/null" : ""));
    if (c.signal != 0) {
      ASSERT_TRUE(t.wait_for(CONFIRMATION)) << t.shown();
      const pid_t pid = t.program();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, c.signal), 0);
    }
    const std::string prompt = "PROMPT" + std::to_string(c.status);
    ASSERT_TRUE(t.wait_for(prompt)) << t.shown();
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_TRUE(t.wrapping());
    EXPECT_TRUE(t.modes_restored());
    // The prompt on a line of its own below all the program showed.
    const std::vector<std::string> coloured = t.rows(true);
    const std::vector<std::string> rows = t.rows();
    std::size_t at = 1;
    while (at < rows.size() && rows[at].find(prompt) == std::string::npos) ++at;
    ASSERT_LT(at, rows.size());
    EXPECT_EQ(rows[at], prompt) << "row " << at;
    EXPECT_EQ(coloured[at].find("\x1b[7m"), std::string::npos);
    for (std::size_t row = at + 1; row < rows.size(); ++row) {
      EXPECT_EQ(harness::text_of_captured_row(rows[row]), "") << "row " << row;
    }
  }
}

// Stopped and continued, under a shell with job control that writes on the
// screen and sets cooked mode meanwhile: SIGTSTP, from outside or from the
// terminal's suspend key (Ctrl-Z), gives the terminal back before the program
// stops (SIGSTOP cannot be caught); once continued, the program takes raw
// mode again and repaints the screen.
TEST_F(TerminalTest, StoppedAndContinuedGivesBackAndRetakesTheTerminal) {
  const struct {
    const char* name;
    int signal;  // sent from outside; 0: the suspend key typed
    bool gives_back;
  } stops[] = {{"SIGTSTP", SIGTSTP, true}, {"SIGSTOP", SIGSTOP, false}, {"Ctrl-Z", 0, true}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    Terminal t("24 1956,3,1", 80, 25, "set -m\n",
               "stty -g > modes-stopped\nprintf 'SHELL WAS HERE'\nstty sane\n"
               "while [ ! -e go ]; do sleep 0.05; done\nfg > /dev/null\n");
    ASSERT_TRUE(reach_chart(t));
    const pid_t pid = t.program();
    ASSERT_GT(pid, 0);
    if (stop.signal != 0) {
      ASSERT_EQ(kill(pid, stop.signal), 0);
    } else {
      t.keys("C-z");
    }
    ASSERT_TRUE(t.wait_for("SHELL WAS HERE")) << t.shown();
    if (stop.gives_back) {
      EXPECT_TRUE(t.cursor().visible);
      EXPECT_TRUE(t.wrapping());
      EXPECT_EQ(read_file(t.file("modes-stopped")), read_file(t.file("modes-before")));
    }
    std::ofstream(t.file("go")).put('\n');
    expect_rows_match(t, *model_after("24 1956,3,1", "\r\r"), 25, 80);
    EXPECT_FALSE(t.cursor().visible);
    t.keys("C-c");  // raw again: the key, not SIGINT
    EXPECT_TRUE(t.wait_for("PROMPT0")) << t.shown();
    EXPECT_TRUE(t.modes_restored());
  }
}

// Whether a process has ended (or is a zombie not yet reaped).
bool ended(pid_t pid) {
  char state = 'Z';
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
    if (std::fscanf(f, "%*d (%*[^)]) %c", &state) != 1) state = 'Z';
    std::fclose(f);
  }
  return state == 'Z';
}

// Output suspended, as by XOFF or a stalled link, while a frame is on its
// way: an ending signal still ends the program within about a second.
TEST_F(TerminalTest, SignalsEndTheProgramWhenTheTerminalTakesNoOutput) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    Terminal t("24 1956,3,1");
    ASSERT_TRUE(reach_chart(t));
    const pid_t pid = t.program();
    ASSERT_GT(pid, 0);
    const int tty = open(t.tty().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    ASSERT_EQ(tcflow(tty, TCOOFF), 0);
    t.keys("Right");  // the next page, which the terminal does not take
    std::this_thread::sleep_for(300ms);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, signal), 0);
    while (!ended(pid) && std::chrono::steady_clock::now() - sent < 5s) {
      std::this_thread::sleep_for(10ms);
    }
    const auto took = std::chrono::steady_clock::now() - sent;
    tcflow(tty, TCOON);
    close(tty);
    EXPECT_LT(took, 1500ms);
    ASSERT_TRUE(t.wait_for("PROMPT" + std::to_string(128 + signal))) << t.shown();
    EXPECT_TRUE(t.modes_restored());
  }
}

TEST_F(TerminalTest, WaitingUsesNoProcessorTime) {
  Terminal t("24 1956,3,1");
  ASSERT_TRUE(reach_chart(t));
  const pid_t pid = t.program();
  ASSERT_GT(pid, 0);
  // Nanoseconds on the processor: the first field of /proc/PID/schedstat.
  auto on_processor = [pid] {
    std::istringstream stat(read_file("/proc/" + std::to_string(pid) + "/schedstat"));
    long long nanoseconds = 0;
    stat >> nanoseconds;
    return nanoseconds;
  };
  const char* seconds_text = std::getenv("TOV_IDLE_SECONDS");
  const int seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 2;
  const long long before = on_processor();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double used_ms = static_cast<double>(on_processor() - before) / 1e6;
  std::printf("processor time in %d s of waiting at the chart: %.3f ms\n", seconds, used_ms);
  EXPECT_LE(used_ms, 10.0);
}

}  // namespace

// The program with its standard input and output on pipes.
class PipedProgram {
 public:
  explicit PipedProgram(const std::string& arguments, bool fixed_date = true) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      const std::string command = std::string("exec env LANG=C.UTF-8 MDELAY=0 ") +
                                  (fixed_date ? harness::fixed_time(FIXED_TIME) : "") + TOV_BINARY +
                                  " " + arguments;
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    keys_ = in[1];
    output_ = out[0];
  }
  ~PipedProgram() {
    if (keys_ >= 0) close(keys_);
    close(output_);
    waitpid(pid_, nullptr, 0);
  }
  // Reads the output until it holds `text` (or the program ends).
  bool wait_for(const std::string& text) {
    while (stream.find(text) == std::string::npos) {
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      stream.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Keys, a moment after the last output: keys typed while the program is
  // still writing are dropped by its wait, as they should be.
  void type(std::string_view keys) const {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Ends the keyboard and reads the rest; returns the exit status.
  int finish() {
    close(keys_);
    keys_ = -1;
    wait_for(std::string(1, '\0'));  // reads to the end
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The program's write() calls so far.
  int writes() const {
    std::istringstream io(read_file("/proc/" + std::to_string(pid_) + "/io"));
    for (std::string name, value; io >> name >> value;) {
      if (name == "syscw:") return std::stoi(value);
    }
    return -1;
  }
  std::string stream;

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int output_ = -1;
};

// Not a terminal: the program's own byte stream, unchanged; keys from a pipe
// are decoded like a terminal's (LF is CR).
TEST(PipedProgram, WritesItsByteStreamUnchanged) {
  if (!harness::fixed_time_available()) GTEST_SKIP() << "needs libfaketime";
  PipedProgram p("24 1956,3,1");
  ASSERT_TRUE(p.wait_for(harness::sj("再入力")));
  p.type("\n");
  ASSERT_TRUE(p.wait_for(harness::sj("今月")));
  p.type("\n");
  ASSERT_TRUE(p.wait_for(harness::sj("ミニ解説(1)")));
  p.type("\x1b[C");  // the right arrow
  ASSERT_TRUE(p.wait_for(harness::sj("ミニ解説(2)")));
  EXPECT_EQ(p.finish(), 1);  // the keyboard ended
  EXPECT_EQ(p.stream, model_after("24 1956,3,1", "\r\rx")->machine.output);
}

// The stream goes out in one write at each moment the program waits for a
// key, as a terminal's frames do, not in a write for each piece of text.
TEST(PipedProgram, WritesOnceAtEachWait) {
  PipedProgram p("24 1956,3,1", false);  // no preloaded clock, whose writes would count
  // Counted from the title's wait on, since the runtime may write at start.
  const std::string screens[] = {"再入力", "今月", "ミニ解説(1)"};
  int at_title = 0;
  for (int waits = 0; waits < 3; ++waits) {
    if (waits > 0) p.type("\n");
    ASSERT_TRUE(p.wait_for(harness::sj(screens[waits])));
    std::this_thread::sleep_for(100ms);  // on to its wait
    if (waits == 0) at_title = p.writes();
    EXPECT_EQ(p.writes() - at_title, waits);
  }
  EXPECT_EQ(p.finish(), 1);
}
