// The program in a pseudo-terminal whose far end this test plays: it answers
// the start's queries as a terminal would, late or not at all, and types keys
// in among its replies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "harness/pseudo_terminal.h"
#include "harness/session.h"
#include "harness/timing.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string FOOT_REPLIES =
    "\x1bP>|foot(1.13.1)\x1b\\\x1b[6;17;8t\x1b[4;425;640t\x1b[?2;0;1272;782S\x1b[?1;0;1024S";
const std::string DA1 = "\x1b[?62;4;22c";
const std::string WHITE = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
// What a resize asks: the cell size, the text area, the sixel geometry.
const std::string SIZE_QUERIES = "\x1b[16t\x1b[14t\x1b[?2;1;0S\x1b[c";
// What would set or reset the terminal's default colours.
const char* const COLOUR_SETTINGS[] = {"\x1b]10;", "\x1b]11;rgb", "\x1b]110", "\x1b]111"};
// ■ of unknown width, drawn over two blanked columns.
const std::string UNKNOWN_SQUARE =
    "\x1b"
    "7  \x1b"
    "8■\x1b"
    "8\x1b[2C";
const std::vector<std::string> ENVIRONMENT = {"LC_ALL=C.UTF-8", "TERM=xterm-256color", "MDELAY=0"};

// How the far end answers.
struct Answers {
  bool cursor_reports = true;
  // Sent when the display queries are asked, after `delay`, and then the
  // cursor report that ends them, where the far end gives reports.
  std::string replies = FOOT_REPLIES + DA1;
  std::chrono::milliseconds delay{0};
  // The width probe's reports come late too, before the other replies.
  bool width_late = false;
  // The cursor report after ■, from 3;1.
  const char* square_report = "\x1b[3;2R";
};

// The far end of the program's terminal: answers its queries as told, and
// types keys with the replies.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& arguments, Answers answers,
             const std::vector<std::string>& environment = {})
      : answers_(std::move(answers)),
        start_(Clock::now()),
        terminal_(argv(arguments), with_environment(environment)) {}

  // Reads the output, answering the queries, until it holds `text` at `from`
  // or after, the program ends, or 10 s pass.
  bool pump(const std::string& text = "", std::size_t from = 0) {
    const auto limit = Clock::now() + 10s;
    while (text.empty() || output().find(text, from) == std::string::npos) {
      auto wait = limit - Clock::now();
      if (due_ && *due_ - Clock::now() < wait) wait = *due_ - Clock::now();
      const std::size_t n = terminal_.read_for(std::chrono::ceil<std::chrono::milliseconds>(wait));
      if (due_ && Clock::now() >= *due_) {
        terminal_.send(answers_.replies + keys_);
        due_.reset();
      }
      if (n > 0) {
        answer();
      } else if (terminal_.ended()) {
        return text.empty();
      } else if (Clock::now() >= limit) {
        return false;
      }
    }
    return true;
  }
  // Reads the output until none has come for `quiet`.
  bool settle(std::chrono::milliseconds quiet) { return terminal_.wait_quiet(quiet); }
  // Keys typed with the replies to the display queries.
  void type_with_replies(const std::string& keys) { keys_ = keys; }
  void signal(int number) const { kill(terminal_.pid(), number); }
  void send(const std::string& bytes) const { terminal_.send(bytes); }
  void resize(int columns, int rows, int pixel_width = 0, int pixel_height = 0) const {
    terminal_.resize(columns, rows, pixel_width, pixel_height);
  }
  // Reads to the end; the exit status.
  int finish() {
    pump();
    took = Clock::now() - start_;
    const int status = terminal_.wait_end();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return terminal_.output; }

  Clock::duration took{};

 private:
  // The usual environment, where `more` names a variable in it its value.
  static std::vector<std::string> with_environment(const std::vector<std::string>& more) {
    std::vector<std::string> environment = ENVIRONMENT;
    for (const std::string& variable : more) {
      const std::string name = variable.substr(0, variable.find('=') + 1);
      std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
    }
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
  }
  static std::vector<std::string> argv(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TOV_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  // The width probe's reports at once; the display queries' replies and the
  // cursor report after them in order, when due.
  void answer() {
    for (std::size_t at;
         !asked_ && (at = output().find("\x1b[6n", scanned_)) != std::string::npos;) {
      scanned_ = at + 4;
      asked_ = output().rfind("\x1b[c", at) != std::string::npos;  // the batch's last query
      if (!asked_ && answers_.cursor_reports) {
        const char* report = ++reports_ == 1 ? "\x1b[3;1R" : answers_.square_report;
        if (answers_.width_late) {
          width_ += report;
        } else {
          terminal_.send(report);
        }
      }
    }
    if (asked_ && !answered_) {
      answered_ = true;
      if (answers_.cursor_reports) answers_.replies = width_ + answers_.replies + "\x1b[3;1R";
      if (!answers_.replies.empty()) due_ = Clock::now() + answers_.delay;
    }
  }

  Answers answers_;
  Clock::time_point start_;
  harness::PseudoTerminal terminal_;
  std::size_t scanned_ = 0;
  int reports_ = 0;
  bool asked_ = false;  // the display queries
  bool answered_ = false;
  std::optional<Clock::time_point> due_;
  std::string keys_;
  std::string width_;  // the width probe's reports, where they come late
};

long long ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The pixel width of the first kitty picture at `from` or after, read from
// its PNG's header; 0 where there is none.
int kitty_picture_width(const std::string& output, std::size_t from) {
  const std::size_t start = output.find("\x1b_Ga=T", from);
  const std::size_t data = output.find(';', start);
  if (start == std::string::npos || data == std::string::npos || data + 33 > output.size()) {
    return 0;
  }
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned> bytes;
  for (std::size_t i = 0; i < 32; i += 4) {
    unsigned group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      group = group << 6 | static_cast<unsigned>(alphabet.find(output[data + 1 + i + j]) & 63);
    }
    bytes.insert(bytes.end(), {group >> 16 & 255, group >> 8 & 255, group & 255});
  }
  // The width is the first field of IHDR, after the signature and the
  // chunk's length and type.
  return static_cast<int>(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19]);
}

// A usage error ends the program right after the start: the time until it
// shows is the start's (the end may then wait a moment for answers owed). A
// terminal that answers the cursor reports costs one round trip, whatever
// else it answers; one that never answers costs one bound of 200 ms, not one
// for each probe.
// Each case takes the quickest of three runs: the machine's load only ever
// adds to a start, a wait of the program's own is in every run.
TEST(DisplayProbeE2e, StartUpCostOfTheDetection) {
  struct Case {
    const char* what;
    Answers answers;
    long long at_least_ms;
  };
  const Case cases[] = {
      {"answers at once", {}, 0},
      {"device attributes 150 ms late", {true, FOOT_REPLIES + DA1, 150ms}, 150},
      {"answers the cursor reports only", {true, ""}, 0},
      {"answers all but the device attributes", {true, FOOT_REPLIES}, 0},
      {"answers nothing", {false, ""}, 200},
  };
  long long at_once = 0;
  for (const Case& c : cases) {
    long long took = 0;
    for (int run = 0; run < 3; ++run) {
      const Clock::time_point started = Clock::now();
      PtyProgram p({"1956,13,1"}, c.answers);
      p.pump("パラメータが異常です");  // or the end, if it comes first
      const long long shown = ms(Clock::now() - started);
      EXPECT_EQ(p.finish(), 1) << c.what;
      EXPECT_NE(p.output().find("パラメータが異常です"), std::string::npos) << c.what;
      took = run == 0 ? shown : std::min(took, shown);
    }
    std::cout << c.what << ": " << took << " ms\n";
    if (c.at_least_ms == 0) at_once = took;
    EXPECT_GE(took, c.at_least_ms) << c.what;
    if (harness::TIMES_CHECKED) {
      EXPECT_LT(took, at_once + c.at_least_ms + 100) << c.what;
    }
  }
}

// Keys typed while the terminal answers are the program's first keys, in
// order; a light background is painted from the first clear on, and the end,
// by a signal too, leaves the terminal's own rendition, its default colours
// never set nor reset.
TEST(DisplayProbeE2e, KeysAmongTheRepliesAndALightBackground) {
  PtyProgram p({"24"}, {true, FOOT_REPLIES + WHITE + DA1});
  p.type_with_replies("1956\r3\r1\r\r");
  ASSERT_TRUE(p.pump("1956年 3月 1日(木) 生まれ")) << p.output();
  const std::size_t erased = p.output().find(
      "\x1b"
      "8\x1b[J");
  ASSERT_NE(erased, std::string::npos);
  EXPECT_NE(p.output().find("\x1b[2J\x1b[40m\x1b[80X", erased), std::string::npos) << "painted";
  p.signal(SIGTERM);
  EXPECT_EQ(p.finish(), 128 + SIGTERM);
  const std::string end = p.output().substr(p.output().rfind("生まれ"));
  EXPECT_NE(end.find("\x1b[0m"), std::string::npos) << end;
  for (const char* colours : COLOUR_SETTINGS) {
    EXPECT_EQ(p.output().find(colours), std::string::npos) << colours + 1;
  }
}

TEST(DisplayProbeE2e, ADarkBackgroundIsLeftAlone) {
  PtyProgram p({"1956,13,1"}, {true, FOOT_REPLIES + "\x1b]11;rgb:0000/0000/0000\x1b\\" + DA1});
  EXPECT_EQ(p.finish(), 1);
  for (const char* colours : COLOUR_SETTINGS) {
    EXPECT_EQ(p.output().find(colours), std::string::npos) << colours + 1;
  }
  EXPECT_EQ(p.output().find("\x1b]11"), p.output().find("\x1b]11;?"));
  EXPECT_EQ(p.output().find("\x1b[40m"), std::string::npos) << "not painted";
}

// A reply string that never ends, then Ctrl-C typed: the key ends the string
// and the program, whatever comes after it.
TEST(DisplayProbeE2e, CtrlCEndsAReplyStringThatNeverEnds) {
  const std::string cases[] = {
      "\x1bP>|XTerm(3\x03" + FOOT_REPLIES + DA1,
      "\x1b]11;rgb:ffff/ff\x03",
      "\x1b_Gi=31;O\x03\x1b\\" + DA1,
  };
  for (const std::string& replies : cases) {
    PtyProgram p({"24", "1956,3,1"}, {true, replies});
    EXPECT_EQ(p.finish(), 0) << testing::PrintToString(replies);
    EXPECT_LT(ms(p.took), 2000) << testing::PrintToString(replies);
  }
}

// Answers that come after the start's bound: the first frame shows what was
// known (braille; ■ of unknown width drawn over blanked columns), then the
// screen is painted anew as the answers tell, in pictures where the terminal
// shows them, the block letters solid. Keys typed with the late answers are
// the program's own, in order; the replies are none.
TEST(DisplayProbeE2e, LateAnswersAreShownWhenTheyCome) {
  struct Case {
    const char* what;
    Answers answers;
    const char* picture;  // the picture's beginning after the repaint, if any
    const char* square;   // ■ in the repaint
  };
  const Case cases[] = {
      {"all late", {true, FOOT_REPLIES + DA1, 400ms, true}, "\x1bP0;0;0q", "██"},
      {"the width in time, the display late",
       {true, FOOT_REPLIES + WHITE + DA1, 400ms},
       "\x1bP0;0;0q",
       "██"},
      {"all late, no pictures", {true, DA1, 400ms, true}, nullptr, "██"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram p({}, c.answers);
    p.type_with_replies("1956");
    ASSERT_TRUE(p.pump("\x1b[2J"));
    const std::size_t first = p.output().find("\x1b[2J");
    ASSERT_TRUE(p.pump("\x1b[2J", first + 1)) << "not painted anew";
    const std::size_t repaint = p.output().find("\x1b[2J", first + 1);
    ASSERT_TRUE(p.settle(100ms));
    EXPECT_EQ(p.output().substr(first, repaint - first).find("\x1bP"), std::string::npos);
    if (c.answers.width_late) {
      EXPECT_NE(p.output().find(UNKNOWN_SQUARE, first), std::string::npos);
    }
    const std::string after = p.output().substr(repaint);
    EXPECT_NE(after.find(c.square), std::string::npos);
    EXPECT_EQ(after.find(UNKNOWN_SQUARE), std::string::npos);
    EXPECT_EQ(c.picture != nullptr, after.find("\x1bP0;0;0q") != std::string::npos);
    p.send("\r3\r1\r\r");
    EXPECT_TRUE(p.pump("1956年 3月 1日(木) 生まれ", repaint)) << "the keys lost";
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(), 128 + SIGTERM);
  }
}

// The text's encoding by the locale and by what the terminal does with ■'s
// three UTF-8 bytes (how far the cursor goes): a UTF-8 terminal gets UTF-8
// whatever the locale, a Shift-JIS locale CP932 without a question, a
// single-byte terminal or one that does not answer CP932, as before.
TEST(TextEncodingE2e, LocalesByTerminalBehaviours) {
  struct Behaviour {
    const char* what;
    const char* square_report;  // after ■, from 3;1; none: no answer at all
  };
  const Behaviour behaviours[] = {
      {"■ one column", "\x1b[3;2R"},
      {"■ two columns", "\x1b[3;3R"},
      {"a single-byte terminal", "\x1b[3;4R"},
      {"no answer", nullptr},
  };
  struct Locale {
    std::vector<std::string> variables;
    const char* utf8;  // by behaviour, in the order above: 'u' UTF-8, 'c' CP932
    bool asked;
  };
  const Locale locales[] = {
      {{"LANG=C"}, "uucc", true},
      {{"LANG=POSIX"}, "uucc", true},
      {{"LANG=de_DE.ISO-8859-1"}, "uucc", true},  // a Latin-1 locale the system lacks
      {{"LANG=C.UTF-8", "LC_ALL=C"}, "uucc", true},
      {{"LC_CTYPE=C", "LANG=C.UTF-8"}, "uucc", true},
      {{"LANG=C.UTF-8"}, "uuuu", true},
      {{"LANG=ja_JP.SJIS"}, "cccc", false},  // a Shift-JIS locale the system lacks
  };
  const std::string text = "ｵﾌﾟｼｮﾝ => 24 25 30";
  for (const Locale& l : locales) {
    for (std::size_t b = 0; b < std::size(behaviours); ++b) {
      const Behaviour& behaviour = behaviours[b];
      SCOPED_TRACE(l.variables[0] + ", " + behaviour.what);
      std::vector<std::string> environment = l.variables;
      environment.insert(environment.end(), {"TERM=xterm-256color", "MDELAY=0"});
      harness::PseudoTerminal t({TOV_BINARY, "24", "1956,3,1"}, environment);
      if (l.asked) {
        ASSERT_TRUE(
            t.wait_for("\x1b"
                       "8\x1b[J"));
        if (behaviour.square_report != nullptr) {
          t.send(std::string("\x1b[3;1R") + behaviour.square_report + "\x1b[?62;22c\x1b[3;1R");
        }
      }
      const bool utf8 = l.utf8[b] == 'u';
      ASSERT_TRUE(t.wait_for(utf8 ? text : harness::sj(text))) << testing::PrintToString(t.output);
      EXPECT_EQ(t.output.find(utf8 ? harness::sj(text) : text), std::string::npos);
      EXPECT_EQ(t.output.find("\x1b[6n") != std::string::npos, l.asked);
      kill(t.pid(), SIGTERM);
      t.wait_end();
    }
  }
}

// The width probe answered after the start's bound, under a locale that
// leaves the encoding to the terminal: the start goes as CP932; a UTF-8
// terminal then has the whole screen painted anew in UTF-8, the block letters
// solid, and the rest of the session in UTF-8; a single-byte terminal keeps
// the program's own bytes. The replies are no keys either way.
TEST(TextEncodingE2e, LateWidthAnswer) {
  struct Case {
    const char* what;
    const char* square_report;
    const char* square;  // ■ in the repaint; none: CP932 for good
  };
  const Case cases[] = {
      {"■ one column", "\x1b[3;2R", "██"},
      {"■ two columns", "\x1b[3;3R", "■"},
      {"a single-byte terminal", "\x1b[3;4R", nullptr},
  };
  const std::string repaint = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
  const std::string version = "ｵﾌﾟｼｮﾝ => 24 25 30";
  const std::string born = "1956年 3月 1日(木) 生まれ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool utf8 = c.square != nullptr;
    PtyProgram p({}, {true, DA1, 400ms, true, c.square_report}, {"LC_ALL=C"});
    p.type_with_replies("1956");
    ASSERT_TRUE(p.pump(harness::sj(version)));
    const std::size_t first = p.output().find("\x1b[2J");
    ASSERT_TRUE(p.pump("1956", first)) << "the keys lost";
    ASSERT_TRUE(p.settle(100ms));
    const std::size_t painted = p.output().find(repaint, first);
    EXPECT_EQ(painted != std::string::npos, utf8);
    if (utf8 && painted != std::string::npos) {
      const std::string after = p.output().substr(painted);
      EXPECT_NE(after.find(version), std::string::npos);
      EXPECT_NE(after.find(c.square), std::string::npos);
      EXPECT_EQ(after.find(UNKNOWN_SQUARE), std::string::npos);
      EXPECT_EQ(after.find("\x81\xA1"), std::string::npos) << "a CP932 ■";
    }
    p.send("\r3\r1\r\r");
    EXPECT_TRUE(p.pump(utf8 ? born : harness::sj(born), first)) << "the date is wrong";
    EXPECT_EQ(p.output().find(utf8 ? harness::sj(born) : born), std::string::npos);
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(), 128 + SIGTERM);
  }
}

// A usage error, the end before the first clear, with the width probe
// answered late under a locale that leaves the encoding to the terminal: the
// end waits for the answer, as it waits for the replies anyway, and the error
// comes as the terminal takes it; without an answer it ends as soon as before.
TEST(TextEncodingE2e, LateWidthAnswerAtAnEndBeforeTheFirstClear) {
  struct Case {
    const char* what;
    Answers answers;
    bool utf8;
  };
  const Case cases[] = {
      {"■ one column", {true, DA1, 400ms, true}, true},
      {"a single-byte terminal", {true, DA1, 400ms, true, "\x1b[3;4R"}, false},
      {"no answer", {false, ""}, false},
  };
  const std::string error = "パラメータが異常です";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram p({"1956,13,1"}, c.answers, {"LC_ALL=C"});
    EXPECT_EQ(p.finish(), 1);
    EXPECT_NE(p.output().find(c.utf8 ? error : harness::sj(error)), std::string::npos);
    EXPECT_EQ(p.output().find(c.utf8 ? harness::sj(error) : error), std::string::npos);
    // The start's bound and the end's second for the replies.
    if (harness::TIMES_CHECKED) {
      EXPECT_LT(ms(p.took), 1800);
    }
  }
}

// kitty pictures are made at the terminal's cell size. A resize may come with
// another font: the cell size is asked again, and the next picture takes the
// size the terminal tells.
TEST(DisplayProbeE2e, KittyResizeAsksTheCellSizeAgain) {
  PtyProgram p({"1956,3,1"}, {}, {"TOV_GRAPHICS=kitty"});  // cells of 8 x 17 pixels
  p.type_with_replies("\r\r");
  ASSERT_TRUE(p.pump("\x1b_Ga=T")) << p.output();
  ASSERT_TRUE(p.pump("\x1b[?2026l", p.output().find("\x1b_Ga=T")));
  EXPECT_EQ(kitty_picture_width(p.output(), 0), 80 * 8);
  const std::size_t before = p.output().size();
  p.resize(80, 24);
  ASSERT_TRUE(p.pump(SIZE_QUERIES, before)) << "the cell size is not asked again";
  // The repaint's picture, in the size known before.
  const std::size_t asked = p.output().find(SIZE_QUERIES, before);
  ASSERT_TRUE(p.pump("\x1b[?2026l", asked));
  EXPECT_EQ(kitty_picture_width(p.output(), asked), 80 * 8);
  const std::size_t answered = p.output().size();
  p.send("\x1b[6;13;6t" + DA1);
  ASSERT_TRUE(p.pump("\x1b_Ga=T", answered)) << "no picture in the new size";
  ASSERT_TRUE(p.pump("\x1b[?2026l", p.output().find("\x1b_Ga=T", answered)));
  EXPECT_EQ(kitty_picture_width(p.output(), answered), 80 * 6);
  p.signal(SIGTERM);
  EXPECT_EQ(p.finish(), 128 + SIGTERM);
}

// The sixel pictures' width, from their raster attributes, at `from` or after.
std::vector<int> sixel_widths(const std::string& output, std::size_t from) {
  std::vector<int> widths;
  for (std::size_t at = output.find("\x1bP0;0;0q\"1;1;", from); at != std::string::npos;
       at = output.find("\x1bP0;0;0q\"1;1;", at + 1)) {
    widths.push_back(std::atoi(output.c_str() + at + 13));
  }
  return widths;
}

// xterm tells no cell size (without window operations), also after a font
// change, where it resizes its window: the cell size comes from the sixel
// geometry over the rows and columns at start and after each resize alike.
// Its font from 6 x 13 to 7 x 14 (measured): the sixel geometry follows.
TEST(DisplayProbeE2e, XtermAfterAFontChangeGetsPicturesOfItsNewCells) {
  const std::string xterm = "\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;480;325S\x1b[?1;0;1024S";
  const std::string vt340 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
  PtyProgram p({"1956,3,1"}, {true, xterm + vt340});
  p.type_with_replies("\r\r");
  ASSERT_TRUE(p.pump("\x1bP0;0;0q")) << p.output();
  ASSERT_TRUE(p.pump("\x1b[?2026l", p.output().rfind("\x1bP0;0;0q")));
  const std::vector<int> before = sixel_widths(p.output(), 0);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.front(), 480);
  const std::size_t resized = p.output().size();
  p.resize(80, 25, 560, 350);
  ASSERT_TRUE(p.pump(SIZE_QUERIES, resized)) << "the cell size is not asked again";
  const std::size_t asked = p.output().find(SIZE_QUERIES, resized);
  p.send("\x1b[?2;0;560;350S" + vt340);
  ASSERT_TRUE(p.pump("\x1bP0;0;0q", asked)) << "no picture after the font change";
  ASSERT_TRUE(p.pump("\x1b[?2026l", p.output().find("\x1bP0;0;0q", asked)));
  const std::vector<int> after = sixel_widths(p.output(), asked);
  ASSERT_FALSE(after.empty());
  for (int width : after) EXPECT_EQ(width, 560);
  p.signal(SIGTERM);
  EXPECT_EQ(p.finish(), 128 + SIGTERM);
}

}  // namespace
