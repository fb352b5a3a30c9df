// The program in xterm.js, the terminal of VS Code and the web IDEs, in
// headless Chromium with its image addon showing sixel pictures: at several
// font sizes, whose cells are fractional, on a dark theme and a light one, to
// the farewell and to Ctrl-C. The blank cells' pixels are compared with the
// graphics plane and the text cells' background with the picture's unlit
// dots; the buffer's text with the screen model's. The date is fixed by
// libfaketime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/browser_terminal.h"
#include "harness/fixed_time.h"
#include "harness/run_script.h"
#include "harness/session.h"
#include "harness/shell.h"
#include "harness/terminal_text.h"
#include "platform/graphics/palette.h"
#include "platform/image/png_file.h"
#include "platform/terminal/displays/plane_reduction.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::BrowserTerminal;
using platform::Rgb;

constexpr const char* FIXED_TIME = "@2026-03-15 12:00:00";
constexpr platform::SystemDate FIXED_DATE{2026, 3, 15, 1};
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

bool close(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
         std::abs(a.blue - b.blue) <= 2;
}

// The pixels inside a cell (1-based) of `cell` page pixels, off its edges
// (two pixels at the sides, where the glyphs of fractional cells beside it
// may reach, one at the top and the bottom).
template <typename F>
void for_inner_pixels(BrowserTerminal::CellSize cell, int row, int column, F f) {
  const int top = static_cast<int>(std::ceil((row - 1) * cell.height)) + 1;
  const int bottom = static_cast<int>(std::floor(row * cell.height)) - 1;
  const int left = static_cast<int>(std::ceil((column - 1) * cell.width)) + 2;
  const int right = static_cast<int>(std::floor(column * cell.width)) - 2;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) f(x, y);
  }
}

bool blank(const platform::Cell& c) {
  return c.kind == platform::Cell::SINGLE && c.byte == ' ' && !c.attributes.reverse;
}

// The plane as the page's pixels show it, each pixel the colour of the dots
// it stands for as the picture is made for cells of the text area's size,
// unlit ones as `unlit`.
platform::RgbImage plane_pixels(const platform::TestMachine& m, BrowserTerminal::CellSize cell,
                                Rgb unlit) {
  const platform::GraphicsPlane& plane = m.driver.plane();
  const platform::DotGeometry dots = platform::dot_geometry(m.dot_mode);
  const auto spans = [](int cells, int dots_per_cell, double pixels, int extent) {
    const platform::CellSpan area(static_cast<int>(std::lround(cells * pixels)), cells);
    return platform::pixel_spans(0, cells, dots_per_cell, area, extent);
  };
  const std::vector<platform::DotSpan> xs =
      spans(platform::SCREEN_COLUMNS, dots.cell_width, cell.width, plane.width());
  const std::vector<platform::DotSpan> ys =
      spans(platform::SCREEN_ROWS, dots.cell_height, cell.height, plane.height());
  platform::RgbImage image =
      platform::RgbImage::blank(static_cast<int>(xs.size()), static_cast<int>(ys.size()));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t c = platform::pixel_colour(plane, xs[static_cast<std::size_t>(x)],
                                                    ys[static_cast<std::size_t>(y)]);
      image.set(x, y, c == 0 ? unlit : platform::graphics_colour(platform::ImageStyle::SCREEN, c));
    }
  }
  return image;
}

std::string described(Rgb c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Whether a glyph of the cell may reach into the next: one not in the
// terminal's font, drawn from a fallback font (kana, kanji, symbols).
bool may_overhang(const platform::Cell& c) {
  return c.kind != platform::Cell::SINGLE || c.byte >= 0x80;
}

// The pixels of the blank cells unlike the plane under them, told as their
// number and the first; empty where none is. Blank cells a fallback glyph
// beside them may reach into are left out, and so are the last pixels of
// each row, where xterm.js's DOM renderer shows its own background beside
// rows with text.
std::string blank_cells_unlike_plane(const platform::RgbImage& shot, const platform::TestMachine& m,
                                     BrowserTerminal::CellSize cell, Rgb unlit) {
  const platform::RgbImage plane = plane_pixels(m, cell, unlit);
  const int right_margin = plane.width - 3;
  int wrong = 0;
  std::string first;
  for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
      if (!blank(m.screen.cell(row, column))) continue;
      if (column > 1 && may_overhang(m.screen.cell(row, column - 1))) continue;
      for_inner_pixels(cell, row, column, [&](int x, int y) {
        if (x >= std::min(shot.width, right_margin) || y >= std::min(shot.height, plane.height)) {
          return;
        }
        if (close(shot.at(x, y), plane.at(x, y)) || wrong++ > 0) return;
        first = std::to_string(x) + "," + std::to_string(y) + " (row " + std::to_string(row) +
                ", column " + std::to_string(column) + ") " + described(shot.at(x, y)) + ", not " +
                described(plane.at(x, y));
      });
    }
  }
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels, the first at " + first;
}

// Of the text cells (not reversed, not the blocks of ■), the share of pixels
// in the picture's unlit colour: their background, which must be the
// picture's (a grey box on a black picture where it is not).
double text_background_share(const platform::RgbImage& shot, const platform::TestMachine& m,
                             BrowserTerminal::CellSize cell, Rgb unlit) {
  const std::string square = harness::sj("■");
  int on_background = 0, all = 0;
  for (int row = 1; row < platform::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
      const platform::Cell& c = m.screen.cell(row, column);
      if (c.kind == platform::Cell::LEAD && c.byte == static_cast<std::uint8_t>(square[0]) &&
          c.trail == static_cast<std::uint8_t>(square[1])) {
        ++column;
        continue;
      }
      if (blank(c) || c.attributes.reverse) continue;
      for_inner_pixels(cell, row, column, [&](int x, int y) {
        ++all;
        on_background += close(shot.at(x, y), unlit);
      });
    }
  }
  return all == 0 ? 1.0 : static_cast<double>(on_background) / all;
}

// The screen model after these keys, typed in-process.
std::unique_ptr<harness::Result> model_after(const std::string& keys) {
  return harness::run_session(
      {.command_tail = ARGUMENTS, .script = harness::Script().type(keys), .date = FIXED_DATE});
}

// The model's rows up to `last` that differ from the buffer's screen rows, as
// a readable list.
std::string rows_unlike(const BrowserTerminal::Buffer& buffer, const platform::ScreenModel& screen,
                        int last = platform::SCREEN_ROWS) {
  std::string unlike;
  for (int row = 1; row <= last; ++row) {
    const std::string expected = harness::narrow_terminal_row(screen, row);
    const std::string shown = buffer.row(row);
    if (shown != expected) {
      unlike += "row " + std::to_string(row) + ": \"" + shown + "\", not \"" + expected + "\"\n";
    }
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

struct End {
  const char* name;
  std::vector<const char*> keys;  // at the chart
  const char* typed;              // the same for the model
  int status;
  int prompt_row;  // on either theme: the line below the last text
};
const End FAREWELL{"farewell", {"Escape", "Escape"}, "\r\r\x1b\x1b", 1, 23};
const End CTRL_C{"Ctrl-C", {"Control+c"}, "\r\r\x03", 0, 25};

struct Case {
  int font_px;
  Theme theme;
  End end;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.font_px << " px, " << c.theme.name << ", " << c.end.name;
}

class XtermJsTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const std::string missing = harness::missing_browser(browser_folder());
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps)";
    if (!harness::fixed_time_available()) GTEST_SKIP() << "needs libfaketime";
  }
};

// The title and the chart as the screen model has them, in pixels and in
// the buffer; then the end, after which the buffer holds the program's last
// screen above the prompt's line, none of its rows scrolled away, and the
// prompt, in the terminal's own colours.
TEST_P(XtermJsTest, ScreensInPixelsAndTextThenTheEnd) {
  const Case& c = GetParam();
  Page p(c.theme, c.font_px);
  const BrowserTerminal& t = p.terminal();
  ASSERT_TRUE(t.ok()) << harness::read_file(p.dir() / "browser.log");
  ASSERT_TRUE(p.answered_da1()) << harness::read_file(p.dir() / "da1");
  const std::optional<BrowserTerminal::CellSize> cell = t.cell();
  ASSERT_TRUE(cell);
  const std::string name = std::to_string(c.font_px) + "px-" + c.theme.name;
  struct Moment {
    const char* name;
    std::vector<const char*> keys;
    const char* typed;
  };
  for (const Moment& m : {Moment{"title", {}, ""}, Moment{"chart", {"Enter", "Enter"}, "\r\r"}}) {
    SCOPED_TRACE(m.name);
    // Keys only once the title shows: the program has the terminal then.
    for (const char* key : m.keys) t.key(key);
    const auto model = model_after(m.typed);
    const bool same = t.wait_until([&](const platform::RgbImage& shot) {
      return blank_cells_unlike_plane(shot, model->machine, *cell, c.theme.unlit).empty();
    });
    ASSERT_TRUE(t.last());
    const platform::RgbImage& shot = *t.last();
    platform::write_png(
        shot,
        (screenshot_folder() / (std::string(m.name) + "-xterm-js-" + name + ".png")).string());
    if (!same) {
      ADD_FAILURE() << "blank cells unlike the plane: "
                    << blank_cells_unlike_plane(shot, model->machine, *cell, c.theme.unlit);
    }
    EXPECT_GT(text_background_share(shot, model->machine, *cell, c.theme.unlit), 0.5)
        << "text cells on another background than the picture's";
    const std::optional<BrowserTerminal::Buffer> buffer = t.buffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(rows_unlike(*buffer, model->machine.screen), "");
  }

  SCOPED_TRACE(c.end.name);
  for (const char* key : c.end.keys) {
    t.key(key);
    std::this_thread::sleep_for(300ms);  // Esc restarts at the title, and there ends the program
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
  // The program's screen stays above the prompt's line.
  const auto model = model_after(c.end.typed);
  EXPECT_EQ(rows_unlike(*buffer, model->machine.screen, prompt_row - 1), "");
  // The prompt's row after it in the terminal's own background.
  const std::optional<platform::RgbImage> after = t.screenshot();
  ASSERT_TRUE(after);
  platform::write_png(*after, (screenshot_folder() / ("end-xterm-js-" + name + ".png")).string());
  const Rgb own = c.theme.light ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  int other = 0;
  for (int column = static_cast<int>(prompt.size()) + 2; column <= platform::SCREEN_COLUMNS;
       ++column) {
    for_inner_pixels(*cell, prompt_row, column,
                     [&](int x, int y) { other += !close(after->at(x, y), own); });
  }
  EXPECT_EQ(other, 0) << "pixels after the prompt not in the terminal's background";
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
