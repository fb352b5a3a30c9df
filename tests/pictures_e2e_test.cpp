// The program in real X terminals under Xvfb: xterm as a VT340 shows the
// graphics plane as sixel pictures, compared pixel by pixel with the screen
// image of the same screen; Debian's kitty, too old for pictures under the
// text, is given braille. The date is fixed by libfaketime.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "harness/fixed_time.h"
#include "harness/lab.h"
#include "harness/run_script.h"
#include "harness/screen_pixels.h"
#include "harness/session.h"
#include "harness/shell.h"
#include "harness/x_terminal.h"
#include "platform/graphics/palette.h"
#include "platform/image/png_file.h"
#include "platform/terminal/displays/plane_reduction.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::read_file;

using harness::FIXED_DATE;
using harness::FIXED_TIME;
constexpr const char* ARGUMENTS = "1956,3,1";
// xterm in its own default font, Debian's 6 x 13 of ISO 10646, which has the
// half-width katakana and the arrows (the "fixed" alias has neither).
const std::string XTERM =
    "xterm -ti vt340 -u8 -fg white -bg black -b 0 -bw 0 -geometry 80x25+0+0 "
    "-xrm 'XTerm*allowWindowOps: true' -e sh run.sh";

using harness::OWN_PROMPT;
using harness::RED_PROMPT;

// A terminal window that runs the program's script.
class Window : public harness::RunScript {
 public:
  Window(const std::string& terminal, const std::string& environment = "",
         const char* prompt = RED_PROMPT, const std::string& arguments = ARGUMENTS)
      : RunScript(TOV_BINARY, environment, FIXED_TIME, arguments, prompt) {
    x_.emplace(terminal, dir());
  }
  ~Window() { x_.reset(); }

  const harness::XTerminal& x() const { return *x_; }

 private:
  std::optional<harness::XTerminal> x_;
};

// The pixels of the blank cells of the screen's first `rows` rows, each cell
// of `cell` whole pixels, unlike the plane at that size, as the program
// reduces or enlarges it: their number and the first, empty where none is.
std::string blank_cells_unlike_plane(const platform::RgbImage& shot, const platform::TestMachine& m,
                                     platform::DotGeometry cell, int rows = platform::SCREEN_ROWS) {
  return harness::blank_cells_unlike_plane(
      shot, m, {static_cast<double>(cell.cell_width), static_cast<double>(cell.cell_height)},
      platform::background_colour(platform::ImageStyle::SCREEN), rows, harness::EXACT_CELLS);
}

// The screen after these keys, typed in-process.
std::unique_ptr<harness::Result> model_after(const std::string& keys,
                                             const std::string& arguments = ARGUMENTS) {
  return harness::run_session(
      {.command_tail = arguments, .script = harness::Script().type(keys), .date = FIXED_DATE});
}

// Where the screenshots go (the README shows the sixel one, doc/chart-sixel.png).
fs::path screenshot_folder() {
  const fs::path folder = fs::path(TOV_BINARY).parent_path() / "screenshots";
  fs::create_directories(folder);
  return folder;
}

// Whether the top-left cells (of `cell` pixels) show the script's PROMPT on red.
bool prompt_shown(const platform::RgbImage& shot, platform::DotGeometry cell) {
  int red = 0;
  for (int y = 0; y < cell.cell_height; ++y) {
    for (int x = 0; x < 7 * cell.cell_width; ++x) red += shot.at(x, y) == platform::Rgb{205, 0, 0};
  }
  return red > 7 * cell.cell_width * cell.cell_height / 2;
}

// Waits for the title, then types `returns` (Enter keys) and waits for the
// screen they lead to, each shown as the screen image has it. Keys only once
// the program shows its title: a key typed before it takes the terminal goes
// through the line discipline's translations.
bool reached(const Window& w, platform::DotGeometry cell, const std::string& returns) {
  for (const std::string& typed : {std::string(), returns}) {
    for (std::size_t i = 0; i < typed.size(); ++i) w.x().key("Return");
    const auto model = model_after(typed);
    if (!w.x().wait_until([&](const platform::RgbImage& shot) {
          return blank_cells_unlike_plane(shot, model->machine, cell).empty();
        })) {
      return false;
    }
  }
  return true;
}

class XtermTest : public testing::Test {
 protected:
  void SetUp() override {
    harness::require(harness::missing_x_programs({"xterm"}));
    harness::require(harness::fixed_time_available() ? "" : "libfaketime");
  }
};

// In the default dot mode and at 30 dots, whose cells of 30 dot rows reduce
// to 13 pixel rows, a height that six-pixel sixel bands do not divide: the
// one-dot lines (the frame, the axis, the legend's samples) must show there
// too.
TEST_F(XtermTest, SixelPicturesShowThePlaneInEveryBlankCell) {
  struct Moment {
    const char* name;
    std::vector<const char*> keys;  // typed to reach it
    const char* typed;              // all keys so far, for the model
  };
  const Moment moments[] = {{"title", {}, ""},
                            {"chart", {"Return", "Return"}, "\r\r"},
                            {"next-month", {"space"}, "\r\r "}};
  struct Mode {
    const char* argument;
    const char* screenshot_prefix;
  };
  for (const Mode& mode : {Mode{"", ""}, Mode{"30 ", "30-dots-"}}) {
    SCOPED_TRACE(std::string("dot mode '") + mode.argument + "'");
    const std::string arguments = std::string(mode.argument) + ARGUMENTS;
    Window w(XTERM, "", RED_PROMPT, arguments);
    ASSERT_TRUE(w.x().ok());
    ASSERT_TRUE(w.answered_da1()) << read_file(w.dir() / "da1");
    const std::optional<platform::DotGeometry> cell = w.cell();
    ASSERT_TRUE(cell) << "xterm tells no cell size";
    for (const Moment& m : moments) {
      for (const char* key : m.keys) w.x().key(key);
      const auto model = model_after(m.typed, arguments);
      const bool same = w.x().wait_until([&](const platform::RgbImage& shot) {
        return blank_cells_unlike_plane(shot, model->machine, *cell).empty();
      });
      ASSERT_TRUE(w.x().last().has_value()) << m.name;
      const platform::RgbImage& shot = *w.x().last();
      platform::write_png(w.x().window_of(shot),
                          (screenshot_folder() /
                           (std::string(mode.screenshot_prefix) + m.name + "-xterm-sixel.png"))
                              .string());
      EXPECT_TRUE(same) << m.name << ": blank cells unlike the screen image: "
                        << blank_cells_unlike_plane(shot, model->machine, *cell);
    }
  }
}

TEST_F(XtermTest, EveryEndLeavesTheTerminalClean) {
  struct Case {
    const char* what;
    int signal;        // 0: keys end the program
    const char* keys;  // typed first, at the chart
    int status;
  };
  const Case cases[] = {
      {"Esc at the chart and at the title", 0, "Escape", 1},
      {"Ctrl-C", 0, "ctrl+c", 0},
      {"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
      {"a crash", SIGSEGV, nullptr, 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(XTERM);
    ASSERT_TRUE(w.answered_da1());
    const std::optional<platform::DotGeometry> cell = w.cell();
    ASSERT_TRUE(cell) << "xterm tells no cell size";
    ASSERT_TRUE(reached(w, *cell, "\r\r"));
    if (c.signal != 0) {
      const pid_t pid = w.program();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, c.signal), 0);
    } else {
      w.x().key(c.keys);
      if (c.status == 1) {
        // Esc restarts at the title, and there, once its confirmation shows
        // (it takes in no key typed before), ends the program.
        const auto title = model_after("\r\r\x1b");
        ASSERT_TRUE(w.x().wait_until([&](const platform::RgbImage& shot) {
          return blank_cells_unlike_plane(shot, title->machine, *cell).empty();
        })) << "not at the title after Esc";
        w.x().key(c.keys);
      }
    }
    EXPECT_EQ(w.wait_for_file("status", ""), std::to_string(c.status));
    EXPECT_TRUE(w.modes_restored());
    const std::string modes = w.wait_for_file("after", "c");
    EXPECT_NE(modes.find("\x1b[?25;1$y"), std::string::npos) << "the cursor shown";
    EXPECT_NE(modes.find("\x1b[?7;1$y"), std::string::npos) << "wrapping on";
    EXPECT_TRUE(w.x().wait_until(
        [&](const platform::RgbImage& shot) { return prompt_shown(shot, *cell); }, 3s))
        << "the terminal takes text after the end";
  }
}

// xterm without window operations tells no cell size, before a font change
// or after: the program takes it from the sixel geometry at start, and again
// after the font change (Shift+KP_Add, Debian's 6 x 13 to the next larger
// font, 7 x 14), which resizes the window. The chart then shows in the new
// cells without a key.
TEST_F(XtermTest, AFontChangeGivesPicturesOfTheNewCells) {
  Window w("xterm -ti vt340 -u8 -fg white -bg black -b 0 -bw 0 -geometry 80x25+0+0 -e sh run.sh");
  ASSERT_TRUE(w.x().ok());
  ASSERT_TRUE(w.answered_da1()) << read_file(w.dir() / "da1");
  ASSERT_FALSE(w.cell()) << "xterm tells its cell size";
  ASSERT_TRUE(reached(w, {6, 13}, "\r\r"));
  w.x().key("shift+KP_Add");
  const auto chart = model_after("\r\r");
  const platform::DotGeometry larger{7, 14};
  const bool same = w.x().wait_until([&](const platform::RgbImage& shot) {
    return shot.width >= 80 * 7 && shot.height >= 25 * 14 &&
           blank_cells_unlike_plane(shot, chart->machine, larger).empty();
  });
  ASSERT_TRUE(w.x().last().has_value());
  platform::write_png(w.x().window_of(*w.x().last()),
                      (screenshot_folder() / "chart-xterm-larger-font.png").string());
  EXPECT_TRUE(same) << "blank cells unlike the screen image in 7 x 14 cells: "
                    << blank_cells_unlike_plane(*w.x().last(), chart->machine, larger);
}

// xterm as a VT340 on its own black on white, as tall as the program: after
// Ctrl-C at the title and at the chart the rows above the prompt's are the
// program's last frame, none scrolled away: the cells the ^C left alone as
// the screen showed them (whose blank cells were the screen image), its blank
// cells as the screen image, the ^C on black; the prompt's row, the one below
// the last text, is black on white.
TEST_F(XtermTest, AWhiteBackgroundKeepsTheLastFrameAfterCtrlC) {
  struct Moment {
    const char* name;
    const char* returns;  // Enter keys that reach it
    int prompt;           // the prompt's row
  };
  for (const Moment& m : {Moment{"title", "", 24}, Moment{"chart", "\r\r", 25}}) {
    SCOPED_TRACE(m.name);
    Window w(
        "xterm -ti vt340 -u8 -fn fixed -b 0 -bw 0 -geometry 80x25+0+0 "
        "-xrm 'XTerm*allowWindowOps: true' -e sh run.sh",
        "", OWN_PROMPT);
    ASSERT_TRUE(w.x().ok());
    ASSERT_TRUE(w.answered_da1()) << read_file(w.dir() / "da1");
    const std::optional<platform::DotGeometry> cell = w.cell();
    ASSERT_TRUE(cell) << "xterm tells no cell size";
    ASSERT_TRUE(reached(w, *cell, m.returns));
    const auto shown = model_after(m.returns);
    const platform::RgbImage frame = *w.x().last();
    w.x().key("ctrl+c");
    EXPECT_EQ(w.wait_for_file("status", ""), "0");
    const int width = platform::SCREEN_COLUMNS * cell->cell_width;
    const int above = (m.prompt - 1) * cell->cell_height;
    // The prompt's row: the terminal's black text on its white.
    int black = 0, other = 0;
    EXPECT_TRUE(w.x().wait_until([&](const platform::RgbImage& shot) {
      black = other = 0;
      for (int y = above; y < above + cell->cell_height; ++y) {
        for (int x = 0; x < width; ++x) {
          const platform::Rgb c = shot.at(x, y);
          black += c == platform::Rgb{};
          other += c != platform::Rgb{} && c != platform::Rgb{255, 255, 255};
        }
      }
      return black > 0;
    })) << "no prompt on row "
        << m.prompt;
    const platform::RgbImage after = *w.x().last();
    platform::write_png(
        w.x().window_of(after),
        (screenshot_folder() / ("white-xterm-" + std::string(m.name) + "-after-ctrl-c.png"))
            .string());
    EXPECT_EQ(other, 0) << "pixels of the prompt's row in colours not the terminal's";
    const auto last = model_after(std::string(m.returns) + "\x03");
    EXPECT_EQ(blank_cells_unlike_plane(after, last->machine, *cell, m.prompt - 1), "");
    int changed = 0;
    int written = 0;
    for (int row = 1; row < m.prompt; ++row) {
      for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
        const bool same =
            last->machine.screen.cell(row, column) == shown->machine.screen.cell(row, column);
        written += !same;
        int differing = 0;
        int on_black = 0;
        for (int y = (row - 1) * cell->cell_height; y < row * cell->cell_height; ++y) {
          for (int x = (column - 1) * cell->cell_width; x < column * cell->cell_width; ++x) {
            differing += after.at(x, y) != frame.at(x, y);
            on_black += after.at(x, y) == platform::Rgb{};
          }
        }
        if (same) {
          changed += differing;
        } else {
          EXPECT_GT(2 * on_black, cell->cell_width * cell->cell_height) << row << "," << column;
        }
      }
    }
    EXPECT_EQ(written, 2) << "the ^C";
    EXPECT_EQ(changed, 0) << "pixels of cells the end left alone changed";
  }
}

// foot, a Wayland terminal, fills weston's window under Xvfb: DejaVu Sans
// Mono at 14 px, 8 x 17 cells, one column more than the program's, where the
// pointer stays out of the way (a click there gives foot the keyboard: weston
// does not always give it by itself when the window comes). It draws each
// glyph within its cell: blank cells are read to their edges.
constexpr harness::CellSize FOOT_CELL{8, 17};
constexpr int FOOT_COLUMNS = platform::SCREEN_COLUMNS + 1;

struct FootTheme {
  const char* name;
  const char* colours;  // foot's options
  // What the blank cells without lit dots show, and the terminal's own
  // background after the program: on a light theme, which the program
  // paints, foot's palette colour 0.
  platform::Rgb unlit;
  platform::Rgb own;
};
const FootTheme FOOT_LIGHT{
    "light",
    "-o colors.background=ffffff -o colors.foreground=000000 -o colors.regular0=222222",
    {0x22, 0x22, 0x22},
    {0xff, 0xff, 0xff}};
const FootTheme FOOT_DARK{"dark", "", {0x11, 0x11, 0x11}, {0x11, 0x11, 0x11}};  // foot's own

class FootTest : public testing::Test {
 protected:
  void SetUp() override {
    harness::require(harness::missing_x_programs({"weston", "foot"}));
    harness::require(harness::fixed_time_available() ? "" : "libfaketime");
  }
};

// To the chart and then to each end, on a light theme and foot's own dark
// one: the blank cells show the plane, the text cells the pictures' unlit
// colour as their background (no box of another grey); after the end the
// program's last screen stays above the prompt's row, none of its rows
// scrolled away, and the prompt's row is in the terminal's own background.
TEST_F(FootTest, PicturesTextAndTheEndsOnALightAndADarkTheme) {
  struct Case {
    const FootTheme& theme;
    const harness::ProgramEnd& end;
  };
  const Case cases[] = {
      {FOOT_LIGHT, harness::FAREWELL},
      {FOOT_LIGHT, harness::CTRL_C},
      {FOOT_DARK, harness::FAREWELL},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.theme.name) + "-" + c.end.name;
    SCOPED_TRACE(name);
    Window w(
        harness::in_weston("foot -c /dev/null -o pad=0x0 -o 'font=DejaVu Sans Mono:pixelsize=14' " +
                               std::string(c.theme.colours) + " sh run.sh",
                           FOOT_COLUMNS * static_cast<int>(FOOT_CELL.width),
                           platform::SCREEN_ROWS * static_cast<int>(FOOT_CELL.height)),
        "", OWN_PROMPT);
    ASSERT_TRUE(w.x().ok());
    ASSERT_TRUE(w.answered_da1()) << read_file(w.dir() / "da1");
    const std::optional<platform::DotGeometry> told = w.cell();
    ASSERT_TRUE(told && told->cell_width == 8 && told->cell_height == 17)
        << "foot's cells are not the 8 x 17 its window is made for: " << read_file(w.dir() / "da1");
    w.x().move_pointer(static_cast<int>((FOOT_COLUMNS - 0.5) * FOOT_CELL.width),
                       static_cast<int>(12.5 * FOOT_CELL.height));
    struct Moment {
      const char* name;
      const char* typed;  // all keys so far
    };
    for (const Moment& m : {Moment{"title", ""}, Moment{"chart", "\r\r"}}) {
      SCOPED_TRACE(m.name);
      if (*m.typed != '\0') w.x().click();  // once the title shows, before the first key
      w.x().type(m.typed);
      const auto model = model_after(m.typed);
      const auto unlike = [&](const platform::RgbImage& shot) {
        return harness::blank_cells_unlike_plane(shot, model->machine, FOOT_CELL, c.theme.unlit,
                                                 platform::SCREEN_ROWS, harness::EXACT_CELLS);
      };
      const bool same =
          w.x().wait_until([&](const platform::RgbImage& shot) { return unlike(shot).empty(); });
      ASSERT_TRUE(w.x().last());
      const platform::RgbImage& shot = *w.x().last();
      platform::write_png(
          w.x().window_of(shot),
          (screenshot_folder() / (std::string(m.name) + "-foot-" + name + ".png")).string());
      if (!same) ADD_FAILURE() << "blank cells unlike the plane: " << unlike(shot);
      EXPECT_GT(
          harness::text_background_share(shot, model->machine.screen, FOOT_CELL, c.theme.unlit),
          0.5)
          << "text cells on another background than the picture's";
    }

    // Each key once the screen shows where the keys before it led: Esc at the
    // chart restarts at the title, whose confirmation takes in no key typed
    // before it shows.
    std::string typed = "\r\r";
    for (const char key : std::string(c.end.typed)) {
      if (typed.size() > 2) {
        const auto shown = model_after(typed);
        ASSERT_TRUE(w.x().wait_until([&](const platform::RgbImage& shot) {
          return harness::blank_cells_unlike_plane(shot, shown->machine, FOOT_CELL, c.theme.unlit,
                                                   platform::SCREEN_ROWS, harness::EXACT_CELLS)
              .empty();
        })) << "the screen after the keys before "
            << testing::PrintToString(key) << " not shown";
      }
      w.x().type(std::string(1, key));
      typed += key;
    }
    EXPECT_EQ(w.wait_for_file("status", ""), std::to_string(c.end.status));
    EXPECT_TRUE(w.modes_restored());
    const auto model = model_after(std::string("\r\r") + c.end.typed);
    const auto faults = [&](const platform::RgbImage& shot) {
      return harness::end_screen_faults(shot, model->machine, FOOT_CELL, c.theme.unlit, c.theme.own,
                                        c.end, harness::EXACT_CELLS);
    };
    const bool clean =
        w.x().wait_until([&](const platform::RgbImage& shot) { return faults(shot).empty(); });
    ASSERT_TRUE(w.x().last());
    platform::write_png(w.x().window_of(*w.x().last()),
                        (screenshot_folder() / ("end-foot-" + name + ".png")).string());
    if (!clean) ADD_FAILURE() << faults(*w.x().last());
  }
}

TEST(KittyTest, DebiansKittyIsGivenBraille) {
  harness::require(harness::missing_x_programs({"kitty"}));
  harness::require(harness::fixed_time_available() ? "" : "libfaketime");
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string version = harness::output_of("kitty --version");
  if (version.find("kitty 0.26") == std::string::npos &&
      version.find("kitty 0.27") == std::string::npos) {
    GTEST_SKIP() << "for kitty before 0.28, not " << version;
  }
  Window w(
      "env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_size=10 -o "
      "remember_window_size=no -o initial_window_width=80c -o initial_window_height=25c "
      "--dump-bytes bytes sh run.sh");
  ASSERT_TRUE(w.answered_da1()) << read_file(w.dir() / "da1");
  // Keys once the title is out: typed earlier, a Return goes through the line
  // discipline before the program takes the terminal.
  ASSERT_NE(w.wait_for_file("bytes", "誕生日").find("誕生日"), std::string::npos);
  w.x().key("Return");
  w.x().key("Return");
  const std::string bytes = w.wait_for_file("bytes", "終了");
  EXPECT_NE(bytes.find("\xE2\xA0"), std::string::npos) << "braille characters";
  EXPECT_EQ(bytes.find("\x1b_Ga=T"), std::string::npos) << "no kitty picture";
  EXPECT_EQ(bytes.find("\x1bP0;0;0q"), std::string::npos) << "no sixel picture";
  // The chart once two screenshots in a row are the same.
  std::optional<platform::RgbImage> before;
  w.x().wait_until([&](const platform::RgbImage& shot) {
    const bool settled = before && before->pixels == shot.pixels;
    before = shot;
    return settled;
  });
  if (before) {
    platform::write_png(w.x().window_of(*before),
                        (screenshot_folder() / "chart-kitty-braille.png").string());
  }
}

}  // namespace
