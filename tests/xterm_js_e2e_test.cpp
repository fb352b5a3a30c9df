// The program in xterm.js, the terminal of VS Code and the web IDEs, in
// headless Chromium with its image addon showing sixel pictures: at several
// font sizes, whose cells are fractional, on a dark theme and a light one, to
// the farewell and to Ctrl-C. The blank cells' pixels are compared with the
// graphics plane and the text cells' background with the picture's unlit
// dots; the whole buffer's text (the scrollback's too, as select-all copies
// it) with the screen model's. The date is fixed by libfaketime.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/browser_terminal.h"
#include "harness/fixed_time.h"
#include "harness/lab.h"
#include "harness/run_script.h"
#include "harness/screen_pixels.h"
#include "harness/session.h"
#include "harness/shell.h"
#include "harness/terminal_text.h"
#include "platform/graphics/palette.h"
#include "platform/image/png_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::BrowserTerminal;
using platform::Rgb;

using harness::FIXED_DATE;
using harness::FIXED_TIME;
constexpr const char* ARGUMENTS = "1956,3,1";

const fs::path& browser_folder() {
  static const fs::path folder = fs::path(TOV_SOURCE_DIR) / "tests" / "browser";
  return folder;
}

struct Theme {
  const char* name;
  const char* background;
  const char* foreground;
  bool light;
  // What the blank cells without lit dots show: the terminal's background
  // on a dark theme; on a light one, which the program paints, xterm.js's
  // palette colour 0.
  Rgb unlit;
};
const Theme DARK{"dark", "#000000", "#ffffff", false, Rgb{0, 0, 0}};
const Theme LIGHT{"light", "#ffffff", "#000000", true, Rgb{0x2e, 0x34, 0x36}};

// The screen model after these keys, typed in-process.
std::unique_ptr<harness::Result> model_after(const std::string& keys) {
  return harness::run_session(
      {.command_tail = ARGUMENTS, .script = harness::Script().type(keys), .date = FIXED_DATE});
}

// Where the buffer's lines, all of them as select-all copies them (the
// scrollback first), differ from the model's rows up to `last`, then `prompt`
// on the row after them where one is given, and nothing else: a readable
// list, each line by its screen row (0 and less the scrollback's).
std::string buffer_unlike(const BrowserTerminal::Buffer& buffer,
                          const platform::ScreenModel& screen, int last = platform::SCREEN_ROWS,
                          const std::string& prompt = "") {
  std::vector<std::string> expected(buffer.lines.size());
  std::string unlike;
  const auto expect = [&](int row, const std::string& text) {
    const int line = buffer.screen_top + row - 1;
    if (line >= 0 && line < static_cast<int>(expected.size())) {
      expected[static_cast<std::size_t>(line)] = text;
    } else {
      unlike += "row " + std::to_string(row) + ": none, not \"" + text + "\"\n";
    }
  };
  for (int row = 1; row <= last; ++row) expect(row, harness::narrow_terminal_row(screen, row));
  if (!prompt.empty()) expect(last + 1, prompt);
  for (std::size_t line = 0; line < expected.size(); ++line) {
    if (buffer.lines[line] == expected[line]) continue;
    unlike += "row " + std::to_string(static_cast<int>(line) - buffer.screen_top + 1) + ": \"" +
              buffer.lines[line] + "\", not \"" + expected[line] + "\"\n";
  }
  return unlike;
}

fs::path screenshot_folder() {
  const fs::path folder = fs::path(TOV_BINARY).parent_path() / "screenshots";
  fs::create_directories(folder);
  return folder;
}

// The program in a page: the script's directory, and the terminal that runs it.
class Page : public harness::RunScript {
 public:
  Page(const Theme& theme, int font_px)
      : RunScript(TOV_BINARY, "", FIXED_TIME, ARGUMENTS, harness::OWN_PROMPT),
        terminal_(browser_folder(), {font_px, theme.background, theme.foreground}, "sh run.sh",
                  dir()) {}
  const BrowserTerminal& terminal() const { return terminal_; }

 private:
  BrowserTerminal terminal_;
};

using harness::CTRL_C;
using harness::FAREWELL;

struct Case {
  int font_px;
  Theme theme;
  harness::ProgramEnd end;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.font_px << " px, " << c.theme.name << ", " << c.end.name;
}

class XtermJsTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    harness::require(harness::missing_browser(browser_folder()));
    harness::require(harness::fixed_time_available() ? "" : "libfaketime");
  }
};

// The title and the chart as the screen model has them, in pixels and in
// the buffer; then the end, after which the buffer holds the program's last
// screen above the prompt's line, none of its rows scrolled away, and the
// prompt, and nothing else; the screen shows the last screen's plane and the
// prompt in the terminal's own colours.
TEST_P(XtermJsTest, ScreensInPixelsAndTextThenTheEnd) {
  const Case& c = GetParam();
  Page p(c.theme, c.font_px);
  const BrowserTerminal& t = p.terminal();
  ASSERT_TRUE(t.ok()) << harness::read_file(p.dir() / "browser.log");
  ASSERT_TRUE(p.answered_da1()) << harness::read_file(p.dir() / "da1");
  const std::optional<harness::CellSize> cell = t.cell();
  ASSERT_TRUE(cell);
  const std::string name = std::to_string(c.font_px) + "px-" + c.theme.name;
  struct Moment {
    const char* name;
    const char* typed;  // all keys so far
  };
  for (const Moment& m : {Moment{"title", ""}, Moment{"chart", "\r\r"}}) {
    SCOPED_TRACE(m.name);
    // Keys only once the title shows: the program has the terminal then.
    t.type(m.typed);
    const auto model = model_after(m.typed);
    const bool same = t.wait_until([&](const platform::RgbImage& shot) {
      return harness::blank_cells_unlike_plane(shot, model->machine, *cell, c.theme.unlit).empty();
    });
    ASSERT_TRUE(t.last());
    const platform::RgbImage& shot = *t.last();
    platform::write_png(
        shot,
        (screenshot_folder() / (std::string(m.name) + "-xterm-js-" + name + ".png")).string());
    if (!same) {
      ADD_FAILURE() << "blank cells unlike the plane: "
                    << harness::blank_cells_unlike_plane(shot, model->machine, *cell,
                                                         c.theme.unlit);
    }
    EXPECT_GT(harness::text_background_share(shot, model->machine.screen, *cell, c.theme.unlit),
              0.5)
        << "text cells on another background than the picture's";
    const std::optional<BrowserTerminal::Buffer> buffer = t.buffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer_unlike(*buffer, model->machine.screen), "");
  }

  SCOPED_TRACE(c.end.name);
  // Each key once the screen shows, in pixels and in the buffer, where the
  // keys before it led: Esc at the chart restarts at the title, whose
  // confirmation takes in no key typed before it shows.
  std::string typed = "\r\r";
  for (const char key : std::string(c.end.typed)) {
    if (typed.size() > 2) {
      const auto shown = model_after(typed);
      ASSERT_TRUE(t.wait_until([&](const platform::RgbImage& shot) {
        if (!harness::blank_cells_unlike_plane(shot, shown->machine, *cell, c.theme.unlit)
                 .empty()) {
          return false;
        }
        const std::optional<BrowserTerminal::Buffer> buffer = t.buffer();
        return buffer && buffer_unlike(*buffer, shown->machine.screen).empty();
      })) << "the screen after the keys before "
          << testing::PrintToString(key) << " not shown";
    }
    t.type(std::string(1, key));
    typed += key;
  }
  EXPECT_EQ(p.wait_for_file("status", ""), std::to_string(c.end.status));
  EXPECT_TRUE(p.modes_restored());
  const std::string modes = p.wait_for_file("after", "c");
  EXPECT_NE(modes.find("\x1b[?25;1$y"), std::string::npos) << "the cursor shown";
  EXPECT_NE(modes.find("\x1b[?7;1$y"), std::string::npos) << "wrapping on";
  const std::string prompt = "PROMPT" + std::to_string(c.end.status);
  const int prompt_row = c.end.prompt_row;
  std::optional<BrowserTerminal::Buffer> buffer;
  for (int i = 0; i < 100 && !(buffer && buffer->row(prompt_row) == prompt); ++i) {
    std::this_thread::sleep_for(50ms);
    buffer = t.buffer();
  }
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->row(prompt_row), prompt);
  // The program's last screen stays above the prompt's line, in text and in
  // pixels; the prompt's row after it is in the terminal's own background.
  const auto model = model_after(std::string("\r\r") + c.end.typed);
  EXPECT_EQ(buffer_unlike(*buffer, model->machine.screen, prompt_row - 1, prompt), "");
  const Rgb own = c.theme.light ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  const auto faults = [&](const platform::RgbImage& shot) {
    return harness::end_screen_faults(shot, model->machine, *cell, c.theme.unlit, own, c.end);
  };
  const bool clean =
      t.wait_until([&](const platform::RgbImage& shot) { return faults(shot).empty(); });
  ASSERT_TRUE(t.last());
  platform::write_png(*t.last(),
                      (screenshot_folder() / ("end-xterm-js-" + name + ".png")).string());
  if (!clean) ADD_FAILURE() << faults(*t.last());
}

// Its cells are a fraction of a pixel wide at every size (15 px: 9.025); at
// 13, 16 and 18 px 80 cells rounded up are wider than its sixel limit. 14 px
// is VS Code's default.
INSTANTIATE_TEST_SUITE_P(FontsThemesEnds, XtermJsTest,
                         testing::Values(Case{15, DARK, FAREWELL}, Case{15, LIGHT, CTRL_C},
                                         Case{14, LIGHT, FAREWELL}, Case{14, DARK, CTRL_C},
                                         Case{12, DARK, CTRL_C}, Case{13, LIGHT, CTRL_C},
                                         Case{16, DARK, FAREWELL}, Case{17, LIGHT, FAREWELL},
                                         Case{18, DARK, CTRL_C}),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::to_string(param.param.font_px) + "px_" +
                                  param.param.theme.name + "_" +
                                  (param.param.end.status == 1 ? "farewell" : "ctrl_c");
                         });

}  // namespace
