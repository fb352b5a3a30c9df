// End-to-end faults: the real program in a tmux terminal, killed at each of
// its screens, cut off from its keyboard, squeezed to 20 x 5 and back, and
// printing where no page can be written. Each time the terminal must come
// back as it was before the program started, and no printed page may be lost
// or left half written.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/fixed_time.h"
#include "harness/ipp_server.h"
#include "harness/page_files.h"
#include "harness/silent_server.h"
#include "harness/timing.h"
#include "harness/tmux.h"
#include "platform/image/glyph_font.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using harness::quoted;
using harness::read_file;
using harness::Tmux;

// The terminal's modes that a program may change and must give back.
std::string flags(const Tmux& t) {
  return t.command(
      "display-message -p -t t "
      "'alternate=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_flag} "
      "keypad_cursor=#{keypad_cursor_flag} insert=#{insert_flag} origin=#{origin_flag} "
      "wrap=#{wrap_flag} mouse=#{mouse_any_flag}'");
}

// Whether the bell has rung in the window.
bool bell(const Tmux& t) {
  return t.command("display-message -p -t t '#{window_bell_flag}'") == "1\n";
}

// A run of tov in its own directory: a shell in the terminal records the
// terminal's settings, runs tov in the directory "work" (as its only writer)
// with its standard error into a file, then records the exit status and the
// settings again and writes a marker on a cleared screen.
class TovRun {
 public:
  // `input` runs as the keyboard when given (a pipe into tov), else the
  // terminal is the keyboard. `wrapper` is a command that runs tov in changed
  // circumstances.
  explicit TovRun(const std::string& arguments, const std::string& input = "",
                  const std::string& wrapper = "")
      : dir_(fs::temp_directory_path() /
             ("tov-faults-" + std::to_string(::getpid()) + "-" + std::to_string(next_id_++))) {
    fs::remove_all(dir_);
    fs::create_directories(work());
    fs::permissions(dir_, fs::perms::all);
    std::string tov = "env MDELAY=0 ";
    if (harness::fixed_time_available()) tov += harness::fixed_time("@2026-12-21 12:00:00");
    tov += "sh -c 'echo $$ > " + (dir_ / "tov.pid").string() + "; exec \"$@\" 2> " +
           (dir_ / "errors").string() + "' tov " + std::string(TOV_BINARY) + " " + arguments;
    tov = wrapper + " " + tov;
    if (!input.empty()) tov = "(" + input + ") | " + tov;
    std::ofstream(dir_ / "run.sh") << "cd " << quoted(work().string()) << "\n"
                                   << "stty -g > ../stty.before\n"
                                   << tov << "\n"
                                   << "echo $? > ../status\n"
                                   << "stty -g > ../stty.after\n"
                                   << "printf '\\033[H\\033[2JAFTER\\n'\n"
                                   << "exec sleep 3600\n";
    terminal_ = std::make_unique<Tmux>("sh " + quoted((dir_ / "run.sh").string()));
  }
  ~TovRun() {
    terminal_.reset();
    fs::permissions(work(), fs::perms::all);
    fs::remove_all(dir_);
  }

  Tmux& terminal() { return *terminal_; }
  fs::path work() const { return dir_ / "work"; }
  // What tov wrote on its standard error.
  std::string errors() const { return read_file(dir_ / "errors"); }

  void signal(int signo) const { burst({signo}, 1); }
  // The signals, in their order, `times` times over as fast as they go; with
  // UNTIL_ENDED, over and over until tov has ended (at most 20 seconds).
  void burst(const std::vector<int>& signals, int times) const {
    const pid_t pid = std::atoi(read_file(dir_ / "tov.pid").c_str());
    ASSERT_GT(pid, 0);
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ASSERT_GE(process, 0);
    const auto end = std::chrono::steady_clock::now() + 20s;
    pollfd ended{process, POLLIN, 0};
    for (int i = 0; times == UNTIL_ENDED ? std::chrono::steady_clock::now() < end : i < times;
         ++i) {
      if (::poll(&ended, 1, 0) != 0) break;
      for (int signo : signals) ::syscall(SYS_pidfd_send_signal, process, signo, nullptr, 0);
    }
    ::close(process);
  }
  static constexpr int UNTIL_ENDED = -1;

  // Waits for tov to end; its exit status as the shell reports it, or -1.
  int status(std::chrono::milliseconds limit = 10s) const {
    if (!terminal_->wait_for("AFTER", limit)) return -1;
    return std::atoi(read_file(dir_ / "status").c_str());
  }

  // The terminal after tov ended: the same settings as before it, the same
  // modes as a terminal that never ran it, and text in plain attributes.
  void expect_terminal_restored(const std::string& untouched_flags) const {
    EXPECT_EQ(read_file(dir_ / "stty.after"), read_file(dir_ / "stty.before"));
    EXPECT_EQ(flags(*terminal_), untouched_flags);
    const std::string first_line = terminal_->screen(true).substr(0, 6);
    EXPECT_EQ(first_line, "AFTER\n");
  }

 private:
  fs::path dir_;
  std::unique_ptr<Tmux> terminal_;
  static inline int next_id_ = 0;
};

// The modes of a terminal that never ran tov.
std::string untouched_flags() {
  Tmux t("sleep 60");
  return flags(t);
}

// The pages printed into a directory, each of them checked to be a whole PNG
// image.
int whole_pages(const fs::path& dir) {
  const std::vector<fs::path> pages = harness::page_files(dir);
  for (const fs::path& page : pages) EXPECT_GT(harness::read_png(page).width, 0) << page;
  return static_cast<int>(pages.size());
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!harness::installed("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
};

// Texts that show each screen has appeared (as the terminal shows them).
const char* const TITLE_CONFIRMATION = "[空白]..再入力";
const char* const BIRTHDAY_YEAR = "[終了]..終了";
const char* const MONTH_DIALOG = "[実行]..今月";
const char* const CHART = "[ﾀﾌﾞ]..印刷";
const char* const DIAGNOSIS = "診断する日はいつ";
const char* const PRINT_MEMO = "印刷メモ";
const char* const PAPER_PROMPT = "用紙をセット";

// How to reach a screen from the start: keys, each followed by the text that
// shows the screen it leads to.
struct Step {
  const char* key;  // a tmux key name or literal text
  const char* shows;
};

struct Screen {
  const char* name;
  const char* arguments;
  std::vector<Step> steps;
};

const std::vector<Screen>& screens() {
  static const std::vector<Screen> all{
      {"birthday year", "", {{"", BIRTHDAY_YEAR}}},
      {"birthday confirmation", "24 1956,3,1", {{"", TITLE_CONFIRMATION}}},
      {"month dialog", "24 1956,3,1", {{"", TITLE_CONFIRMATION}, {"Enter", MONTH_DIALOG}}},
      {"chart",
       "24 1956,3,1",
       {{"", TITLE_CONFIRMATION}, {"Enter", MONTH_DIALOG}, {"Enter", CHART}}},
      {"diagnosis",
       "24 1956,3,1",
       {{"", TITLE_CONFIRMATION}, {"Enter", MONTH_DIALOG}, {"Enter", CHART}, {"Enter", DIAGNOSIS}}},
      {"print memo",
       "24 1956,3,1",
       {{"", TITLE_CONFIRMATION}, {"Enter", MONTH_DIALOG}, {"Enter", CHART}, {"Tab", PRINT_MEMO}}},
      {"paper prompt",
       "24 1956,3,1",
       {{"", TITLE_CONFIRMATION},
        {"Enter", MONTH_DIALOG},
        {"Enter", CHART},
        {"Tab", PRINT_MEMO},
        {"Enter", PAPER_PROMPT}}},
  };
  return all;
}

void go_to(const Tmux& t, const Screen& s) {
  for (const Step& step : s.steps) {
    if (*step.key != '\0') t.key(step.key);
    ASSERT_TRUE(t.wait_for(step.shows)) << "no \"" << step.shows << "\" on\n" << t.screen();
  }
}

TEST_F(Faults, KilledAtEachScreenRestoresTheTerminal) {
  const std::string untouched = untouched_flags();
  for (int signo : {SIGTERM, SIGHUP}) {
    for (const Screen& s : screens()) {
      SCOPED_TRACE(std::string(s.name) + ", signal " + std::to_string(signo));
      TovRun run(s.arguments);
      go_to(run.terminal(), s);
      run.signal(signo);
      EXPECT_EQ(run.status(), 128 + signo);
      run.expect_terminal_restored(untouched);
      EXPECT_EQ(whole_pages(run.work()), 0);
    }
  }
}

// Also on FAT, where a page is written under a hidden name first: the end
// removes it.
TEST_F(Faults, KilledWhilePrintingKeepsEveryPageWholeAndLeavesNothingElse) {
  const std::string untouched = untouched_flags();
  const harness::FatDirectory fat;
  for (const bool on_fat : {false, true}) {
    if (on_fat && fat.path().empty()) continue;
    for (int signo : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(on_fat ? "FAT, " : "") + "signal " + std::to_string(signo));
      if (on_fat) fs::remove_all(fat.path() / "pages");
      const fs::path pages_at = on_fat ? fat.path() / "pages" : fs::path();
      if (on_fat) fs::create_directory(pages_at);
      TovRun run("24 1956,3,1", "",
                 on_fat ? "sh -c 'cd " + pages_at.string() + " && exec \"$@\"' sh" : "");
      const fs::path directory = on_fat ? pages_at : run.work();
      go_to(run.terminal(), screens().back());
      run.terminal().text("C");  // twelve months
      // Killed once the first pages are there, while the others are made; on
      // FAT while a page is under its hidden name.
      const auto killable = [&] {
        if (harness::page_files(directory).empty()) return false;
        if (!on_fat) return true;
        for (const fs::directory_entry& e : fs::directory_iterator(directory)) {
          if (e.path().filename().string().starts_with(".tov-print-")) return true;
        }
        return false;
      };
      const auto end = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < end && !killable()) {
        std::this_thread::sleep_for(1ms);
      }
      run.signal(signo);
      EXPECT_EQ(run.status(), 128 + signo);
      run.expect_terminal_restored(untouched);
      const int pages = whole_pages(directory);
      EXPECT_GE(pages, 1);
      EXPECT_LE(pages, 12);
      EXPECT_EQ(std::distance(fs::directory_iterator(directory), {}), pages);
    }
  }
  EXPECT_EQ(fat.hung(), "");
  if (fat.path().empty()) GTEST_SKIP() << "FAT not tried: " << fat.not_mounted();
}

TEST_F(Faults, KeyboardEndEndsWithStatus1AndRestoresTheTerminal) {
  const std::string untouched = untouched_flags();
  // Confirm the birthday, take the current month, print one page, then the
  // keyboard ends on the chart.
  TovRun run("24 1956,3,1",
             "sleep 1; printf '\\r'; sleep 1; printf '\\r'; sleep 1; printf '\\t';"
             " sleep 1; printf '\\r'; sleep 1; printf '1'; sleep 2");
  EXPECT_TRUE(run.terminal().wait_for(CHART)) << run.terminal().screen();
  EXPECT_EQ(run.status(15s), 1);
  run.expect_terminal_restored(untouched);
  EXPECT_EQ(whole_pages(run.work()), 1);
}

TEST_F(Faults, ResizedTo20x5AndBackRepaintsAndGoesOn) {
  const std::string untouched = untouched_flags();
  for (const Screen& s : screens()) {
    SCOPED_TRACE(s.name);
    TovRun run(s.arguments);
    Tmux& t = run.terminal();
    go_to(t, s);
    std::this_thread::sleep_for(200ms);
    const std::string before = t.screen();
    t.resize(20, 5);
    std::this_thread::sleep_for(300ms);
    t.resize(80, 25);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end && t.screen() != before) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(t.screen(), before);
    // Still running: Ctrl-C ends it with status 0.
    t.key("C-c");
    EXPECT_EQ(run.status(), 0);
    run.expect_terminal_restored(untouched);
  }
}

// Permissions do not stop the superuser: a wrapper that runs tov as nobody
// instead; empty without setpriv, or where nobody cannot run the build's tov
// (a build in a private folder such as /root).
std::string as_nobody() {
  const std::string wrapper = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (!harness::installed("setpriv")) return "";
  const std::string test = wrapper + " test -x " + quoted(TOV_BINARY);
  return std::system(test.c_str()) == 0 ? wrapper : "";
}

// Printing one page (the key "1" at the paper prompt) where the page cannot be
// written: the bell, no file, the chart screen back, and at the end a line
// that gives the reason.
void expect_print_refused(TovRun& run, const std::string& reason) {
  Tmux& t = run.terminal();
  go_to(t, screens().back());
  EXPECT_FALSE(bell(t));
  t.text("1");
  EXPECT_TRUE(t.wait_for(CHART)) << t.screen();
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < end && !bell(t)) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(bell(t));
  EXPECT_TRUE(fs::is_empty(run.work()));
  t.key("C-c");
  EXPECT_EQ(run.status(), 0);
  const std::string errors = run.errors();
  EXPECT_TRUE(errors.starts_with("tov: 1 page not ")) << errors;
  EXPECT_NE(errors.find(reason), std::string::npos) << errors;
}

TEST_F(Faults, ReadOnlyDirectoryDuringAPrint) {
  const std::string untouched = untouched_flags();
  std::string wrapper;
  if (::geteuid() == 0) {
    wrapper = as_nobody();
    if (wrapper.empty()) GTEST_SKIP() << "running as root, and nobody cannot run " << TOV_BINARY;
  }
  TovRun run("24 1956,3,1", "", wrapper);
  fs::permissions(run.work(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  expect_print_refused(run, "no file can be made in the directory: Permission denied");
  run.expect_terminal_restored(untouched);
}

TEST_F(Faults, FileSizeLimitDuringAPrint) {
  const std::string untouched = untouched_flags();
  // 2 KiB, less than a page: its write fails.
  TovRun run("24 1956,3,1", "", "sh -c 'ulimit -f 4 && exec \"$@\"' sh");
  expect_print_refused(run, "cannot write the page: File too large");
  run.expect_terminal_restored(untouched);
}

TEST_F(Faults, FontMissingEmptyOrAFifoDuringAPrint) {
  // Something else mounted over the font or its folder, in a mount namespace
  // of tov's own.
  const fs::path font = platform::DEFAULT_FONT_PATH;
  if (std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "needs a mount namespace (root) to replace " << font;
  }
  const std::string untouched = untouched_flags();
  const harness::ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "folder");
  std::ofstream(scratch.path() / "empty").flush();
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    const char* replacement;
    fs::path replaced;
  };
  const Case cases[] = {
      {"no font folder", "folder", font.parent_path()},
      {"empty font", "empty", font},
      {"FIFO", "fifo", font},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TovRun run("24 1956,3,1", "",
               "unshare -m sh -c 'mount --bind " + (scratch.path() / c.replacement).string() + " " +
                   c.replaced.string() + " && exec \"$@\"' sh");
    expect_print_refused(run, "the glyph font ");
    run.expect_terminal_restored(untouched);
  }
}

// Prints a page for each paper key, from the chart and back to it.
void print_from_chart(const Tmux& t, const std::vector<const char*>& paper_keys) {
  for (const char* paper_key : paper_keys) {
    t.key("Tab");
    ASSERT_TRUE(t.wait_for(PRINT_MEMO)) << t.screen();
    t.key("Enter");
    ASSERT_TRUE(t.wait_for(PAPER_PROMPT)) << t.screen();
    t.text(paper_key);
    ASSERT_TRUE(t.wait_until([](const std::string& screen) {
      return screen.find(PAPER_PROMPT) == std::string::npos &&
             screen.find(CHART) != std::string::npos;
    })) << t.screen();
  }
}

// Where the session's pages went: one line on standard error at the end, for
// pages written, none, and a page directory that cannot take them (the bell
// rings for each then). The directory is opened once: its path replaced by a
// symlink after the first page leads no later page anywhere else.
TEST_F(Faults, TheEndTellsWhereThePagesWent) {
  const std::string untouched = untouched_flags();
  enum Setup { NOTHING, CREATED, READ_ONLY, REPLACED_BY_SYMLINK, STARTED_REMOVED };
  struct Case {
    const char* name;
    const char* pages;  // TOV_PAGES, from the folder tov starts in; unset when empty
    Setup setup;
    std::vector<const char*> paper_keys;
    bool bell;
    const char* told;  // the line; HERE stands for the folder tov starts in
  };
  const Case cases[] = {
      {"twelve months here",
       "",
       NOTHING,
       {"C"},
       false,
       "tov: 12 pages written in HERE: tov-print-000001.png to tov-print-000012.png"},
      {"a page into TOV_PAGES",
       "../pages",
       CREATED,
       {"1"},
       false,
       "tov: 1 page written in ../pages: tov-print-000001.png"},
      {"nothing printed", "../pages", CREATED, {}, false, ""},
      {"TOV_PAGES missing",
       "../missing",
       NOTHING,
       {"1"},
       true,
       "tov: 1 page not written in ../missing: the directory cannot be opened: No such file or "
       "directory"},
      {"TOV_PAGES read-only",
       "../pages",
       READ_ONLY,
       {"1", "1"},
       true,
       "tov: 2 pages not written in ../pages: no file can be made in the directory: "
       "Permission denied"},
      {"started in a removed directory",
       "",
       STARTED_REMOVED,
       {"1"},
       true,
       "tov: 1 page not written in the current directory: the directory has been removed"},
      {"TOV_PAGES replaced by a symlink after a page",
       "../pages",
       REPLACED_BY_SYMLINK,
       {"1", "1"},
       false,
       "tov: 2 pages written in ../pages: tov-print-000001.png to tov-print-000002.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string wrapper;
    if (c.setup == READ_ONLY && ::geteuid() == 0) {
      wrapper = as_nobody();
      if (wrapper.empty()) continue;
    }
    if (c.setup == STARTED_REMOVED) {
      wrapper = "sh -c 'mkdir ../gone && cd ../gone && rmdir ../gone && exec \"$@\"' sh";
    }
    if (*c.pages != '\0') wrapper += std::string(" env TOV_PAGES=") + c.pages;
    TovRun run("24 1956,3,1", "", wrapper);
    const fs::path pages = run.work() / c.pages;
    if (c.setup == CREATED || c.setup == READ_ONLY || c.setup == REPLACED_BY_SYMLINK) {
      fs::create_directory(pages);
    }
    if (c.setup == READ_ONLY) {
      fs::permissions(pages,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    Tmux& t = run.terminal();
    go_to(t, screens()[3]);  // the chart
    if (c.setup == REPLACED_BY_SYMLINK) {
      print_from_chart(t, {c.paper_keys.front()});
      fs::rename(pages, run.work() / ".." / "first");
      fs::create_directory(run.work() / ".." / "elsewhere");
      fs::create_directory_symlink("elsewhere", pages);
      print_from_chart(t, {c.paper_keys.begin() + 1, c.paper_keys.end()});
      EXPECT_EQ(whole_pages(run.work() / ".." / "first"), 2);
      EXPECT_TRUE(fs::is_empty(run.work() / ".." / "elsewhere"));
    } else {
      print_from_chart(t, c.paper_keys);
    }
    const auto end = std::chrono::steady_clock::now() + (c.bell ? 5s : 300ms);
    while (std::chrono::steady_clock::now() < end && !bell(t)) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(bell(t), c.bell);
    t.key("C-c");
    EXPECT_EQ(run.status(), 0);
    run.expect_terminal_restored(untouched);
    std::string told = c.told;
    if (const auto at = told.find("HERE"); at != std::string::npos) {
      told.replace(at, 4, fs::canonical(run.work()).string());
    }
    EXPECT_EQ(run.errors(), told.empty() ? told : told + "\n");
  }
}

// Five runs of twelve months each for a queue whose server takes the
// connection and never answers, then each end of the program: at every end,
// by a signal too, and by the first of a burst of them, the runs the queue
// has not taken become page files before the program ends, each told by a
// line on standard error, and the end waits for the queue a few seconds for
// all the runs together.
TEST_F(Faults, PrintRunsTheQueueHasNotTakenBecomeFilesAtEveryEnd) {
  const std::string untouched = untouched_flags();
  constexpr int RUNS = 5;
  const std::vector<Step> farewell{{"Escape", TITLE_CONFIRMATION}, {"Escape", ""}};
  struct Case {
    const char* name;
    std::vector<Step> keys;    // an empty `shows` is not waited for
    std::vector<int> signals;  // sent after the keys, in this order
    int times;                 // how often the signals are sent
    int status;
  };
  const Case cases[] = {
      {"farewell", farewell, {}, 0, 1},
      {"Ctrl-C", {{"C-c", ""}}, {}, 0, 0},
      {"SIGINT in the farewell's wait", farewell, {SIGINT}, 1, 128 + SIGINT},
      {"SIGINT", {}, {SIGINT}, 1, 128 + SIGINT},
      {"SIGHUP", {}, {SIGHUP}, 1, 128 + SIGHUP},
      {"SIGTERM", {}, {SIGTERM}, 1, 128 + SIGTERM},
      // Bursts: the first signal begins the end, the others cannot cut it short.
      {"200 SIGTERMs", {}, {SIGTERM}, 200, 128 + SIGTERM},
      {"SIGTERMs until it ends", {}, {SIGTERM}, TovRun::UNTIL_ENDED, 128 + SIGTERM},
      {"50 SIGHUPs in the farewell's wait", farewell, {SIGHUP}, 50, 128 + SIGHUP},
      {"SIGHUPs in the farewell's wait until it ends",
       farewell,
       {SIGHUP},
       TovRun::UNTIL_ENDED,
       128 + SIGHUP},
      {"hang-ups (SIGHUP, SIGCONT, SIGTERM) until it ends",
       {},
       {SIGHUP, SIGCONT, SIGTERM},
       TovRun::UNTIL_ENDED,
       128 + SIGHUP},
      {"Ctrl-C, then SIGINTs in its wait until it ends",
       {{"C-c", ""}},
       {SIGINT},
       TovRun::UNTIL_ENDED,
       128 + SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path scratch =
        fs::temp_directory_path() / ("tov-silent-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path socket = scratch / "silent.sock";
    fs::remove(socket);
    const harness::SilentServer server(socket);
    ASSERT_TRUE(server.listening());
    TovRun run("24 1956,3,1", "",
               "env CUPS_SERVER=" + quoted(socket.string()) + " TOV_PRINTER=silent");
    Tmux& t = run.terminal();
    go_to(t, screens()[3]);  // the chart
    for (int i = 0; i < RUNS; ++i) {
      t.key("Tab");
      ASSERT_TRUE(t.wait_for(PRINT_MEMO)) << t.screen();
      t.key("Enter");
      ASSERT_TRUE(t.wait_for(PAPER_PROMPT)) << t.screen();
      t.text("C");
      ASSERT_TRUE(t.wait_until([](const std::string& screen) {
        return screen.find(PAPER_PROMPT) == std::string::npos &&
               screen.find(CHART) != std::string::npos;
      })) << t.screen();
    }
    const auto end = std::chrono::steady_clock::now();
    for (const Step& step : c.keys) {
      t.key(step.key);
      if (*step.shows != '\0') {
        ASSERT_TRUE(t.wait_for(step.shows)) << t.screen();
      }
    }
    if (c.times != 0) {
      if (!c.keys.empty()) std::this_thread::sleep_for(500ms);  // into the end's wait
      run.burst(c.signals, c.times);
    }
    EXPECT_EQ(run.status(30s), c.status);
    if (harness::TIMES_CHECKED) {
      EXPECT_LT(std::chrono::steady_clock::now() - end, 7s);
    }
    run.expect_terminal_restored(untouched);
    EXPECT_EQ(whole_pages(run.work()), 12 * RUNS);
    const std::string errors = run.errors();
    // A line for each run, then where the session's pages went.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), RUNS + 1) << errors;
    EXPECT_TRUE(errors.ends_with("\ntov: 60 pages written in " +
                                 fs::canonical(run.work()).string() +
                                 ": tov-print-000001.png to tov-print-000060.png\n"))
        << errors;
    std::size_t told = 0;
    for (std::size_t at = 0;
         (at = errors.find("written as files instead", at)) != std::string::npos; ++at) {
      ++told;
    }
    EXPECT_EQ(told, static_cast<std::size_t>(RUNS)) << errors;
    fs::remove_all(scratch);
  }
}

// A print server that asks for a password: the program never prompts for one
// on its terminal and sends none, the keys stay the program's, and the run
// becomes its page file, with the bell and a line that says why.
TEST_F(Faults, APrintServerThatAsksForAPasswordNeverTakesTheTerminal) {
  const std::string untouched = untouched_flags();
  const harness::IppServer server({.password = true});
  ASSERT_TRUE(server.listening());
  TovRun run("24 1956,3,1", "",
             "env CUPS_SERVER=" + server.address() + " TOV_PRINTER=" + harness::IppServer::QUEUE);
  Tmux& t = run.terminal();
  go_to(t, screens().back());  // the paper prompt
  t.text("1");
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end && !bell(t)) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(bell(t));
  EXPECT_EQ(t.screen().find("assword"), std::string::npos) << t.screen();
  t.key("Escape");
  EXPECT_TRUE(t.wait_for(TITLE_CONFIRMATION)) << t.screen();
  t.key("Escape");
  EXPECT_EQ(run.status(), 1);
  run.expect_terminal_restored(untouched);
  EXPECT_EQ(whole_pages(run.work()), 1);
  EXPECT_FALSE(server.credentials_sent());
  const std::string errors = run.errors();
  EXPECT_NE(errors.find("the print server asks for a password"), std::string::npos) << errors;
}

}  // namespace
