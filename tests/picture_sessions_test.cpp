// Whole sessions in each picture display: the frames at every wait go to the
// graphics terminal, whose pixels are compared with the program's own screen
// image of that moment. kitty: the same text and the same image. Sixel: every
// blank cell shows the plane, every text cell its text on the background (to
// within a sixel colour's percent). On a white terminal the program paints
// its screen: the same pixels, and every cell black of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/graphics_terminal.h"
#include "harness/screenshot.h"
#include "harness/session.h"
#include "harness/xterm_js.h"
#include "platform/image/png_file.h"
#include "platform/image/screen_image.h"
#include "platform/terminal/asking/display_probe.h"
#include "platform/terminal/terminal_renderer.h"

namespace {

using harness::Script;

// Title, chart, next month (space) and an explanation page (x), each while
// the program waits.
Script title_chart_next_month_page() {
  Script s;
  for (const char* key : {"\r", "\r", " ", "x"}) s.pause().type(key);
  return s.pause();
}

bool blank(const platform::Cell& c) {
  return c.kind == platform::Cell::SINGLE && c.byte == ' ' && !c.attributes.reverse;
}

// What a sixel terminal shows: the plane in the blank cells only, each text
// cell on the background.
platform::RgbImage sixel_screen(const platform::TestMachine& m, platform::DotGeometry cell) {
  platform::GraphicsPlane plane = m.driver.plane();
  for (int y = 0; y < plane.height(); ++y) {
    for (int x = 0; x < plane.width(); ++x) {
      if (!blank(m.screen.cell(y / cell.cell_height + 1, x / cell.cell_width + 1))) {
        plane.set(x, y, 0);
      }
    }
  }
  static platform::ScreenImager imager;
  platform::ImageResult result = imager.compose(m.screen, plane, platform::ImageStyle::SCREEN);
  EXPECT_TRUE(result.ok());
  return std::move(result.image);
}

// Where the terminal's pixels differ from the expected ones by more than
// `tolerance` in a channel; empty where nowhere.
std::string difference(const platform::RgbImage& shown, const platform::RgbImage& expected,
                       int tolerance) {
  int wrong = 0;
  std::string first;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const platform::Rgb a = shown.at(x, y), b = expected.at(x, y);
      if (std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance) {
        continue;
      }
      if (wrong++ == 0) first = "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels, the first at " + first;
}

// A row as a terminal shows it: a full-width space is two blank cells, as the
// renderer draws it.
std::string shown_row(const platform::ScreenModel& screen, int row) {
  std::string text = screen.row_text(row);
  for (std::size_t at; (at = text.find("\u3000")) != std::string::npos;) text.replace(at, 3, "  ");
  return text;
}

struct Display {
  const char* name;
  platform::PictureKind kind;
  const char* command_tail;
  const char* screenshot;  // the chart's screenshot, if any
  bool white = false;      // the terminal's background; else black
};

void write_screenshot(const platform::RgbImage& image, const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(TOV_BINARY).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(platform::write_png(image, (folder / name).string())) << name;
}

void run_session_in(const Display& display) {
  SCOPED_TRACE(display.name);
  platform::TestMachine m;
  harness::prepare(m, {.command_tail = display.command_tail,
                       .script = title_chart_next_month_page(),
                       .date = {2026, 3, 15, 1}});
  platform::GlyphTable glyphs(platform::AmbiguousWidth::WIDE);
  platform::TerminalRenderer renderer(glyphs);
  std::optional<harness::GraphicsTerminal> terminal;
  int frames = 0;
  bool written = false;
  m.on_wait = [&](platform::TestMachine& machine) {
    const platform::DotGeometry cell = platform::dot_geometry(machine.dot_mode);
    if (!terminal) {
      terminal.emplace(cell, display.white ? platform::Rgb{255, 255, 255} : platform::Rgb{});
      renderer.set_display_mode({.kind = display.kind,
                                 .cell = platform::PixelSize{cell.cell_width, cell.cell_height},
                                 .painted = display.white});
      renderer.repaint(25, 80);
    }
    renderer.set_cell_geometry(cell);
    std::string out;
    renderer.frame(machine.screen, machine.driver.plane(), false, out);
    terminal->feed(out);
    ++frames;
    SCOPED_TRACE("frame " + std::to_string(frames));
    ASSERT_TRUE(terminal->faults().empty()) << terminal->faults().front();
    platform::ImageResult shown = terminal->image();
    ASSERT_TRUE(shown.ok());
    // The terminal holds the screen's text, also in the cells under a sixel
    // picture, which some terminals keep (xterm.js).
    for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
      ASSERT_EQ(shown_row(terminal->text(), row), shown_row(machine.screen, row)) << "row " << row;
    }
    if (display.kind == platform::PictureKind::SIXEL) {
      // A sixel colour is a percentage: 205 comes back as 204.
      EXPECT_EQ(difference(shown.image, sixel_screen(machine, cell), 2), "");
    } else {
      const platform::ImageResult expected = harness::screen_image(machine);
      ASSERT_TRUE(expected.ok());
      EXPECT_EQ(difference(shown.image, expected.image, 0), "");
    }
    for (int row = 1; display.white && row <= platform::SCREEN_ROWS; ++row) {
      for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
        ASSERT_TRUE(terminal->painted(row, column)) << row << "," << column;
      }
    }
    const bool chart = machine.screen.row_text(24).find("[終了]..終了") != std::string::npos;
    if (display.screenshot != nullptr && chart && !written) {
      write_screenshot(shown.image, display.screenshot);
      written = true;
    }
  };
  harness::run(m);
  EXPECT_GE(frames, 5);
}

TEST(PictureSessions, TheTerminalShowsTheScreenImage) {
  const Display displays[] = {
      {"kitty, default dot mode", platform::PictureKind::KITTY, "1956,3,1", "chart-kitty.png"},
      {"kitty, 30 dots", platform::PictureKind::KITTY, "30 1956,3,1", nullptr},
      {"sixel, default dot mode", platform::PictureKind::SIXEL, "1956,3,1", "chart-sixel.png"},
      {"sixel, 30 dots", platform::PictureKind::SIXEL, "30 1956,3,1", nullptr},
      {"kitty, white terminal", platform::PictureKind::KITTY, "1956,3,1", nullptr, true},
      {"kitty, 30 dots, white terminal", platform::PictureKind::KITTY, "30 1956,3,1", nullptr,
       true},
      {"sixel, white terminal", platform::PictureKind::SIXEL, "1956,3,1", nullptr, true},
  };
  for (const Display& d : displays) run_session_in(d);
}

// xterm.js's cells of a fractional width, as it answers at each font size:
// the program chooses sixel from the answers, and every picture of a whole
// session spans the 80 columns to the pixel and ends on a row's edge.
TEST(PictureSessions, PicturesCoverXtermJsCellsOfFractionalWidth) {
  for (const harness::XtermJsFont& f : harness::XTERM_JS_FONTS) {
    SCOPED_TRACE(std::to_string(f.px) + " px");
    std::string answers = harness::xterm_js_answers(f);
    platform::DisplayReplies replies;
    std::string keys;
    platform::take_display_replies(answers, replies, keys);
    const platform::DisplayMode display = platform::choose_display(replies, {25, 80, {}}, {});
    ASSERT_EQ(display.kind, platform::PictureKind::SIXEL);
    // The terminal's own cells.
    const platform::CellSize xterm_js_cell{platform::CellSpan(f.area, 80),
                                           harness::XTERM_JS_ROW_PIXELS};
    platform::TestMachine m;
    harness::prepare(m, {.command_tail = "1956,3,1",
                         .script = title_chart_next_month_page(),
                         .date = {2026, 3, 15, 1}});
    platform::GlyphTable glyphs(platform::AmbiguousWidth::WIDE);
    platform::TerminalRenderer renderer(glyphs);
    renderer.set_display_mode(display);
    renderer.repaint(25, 80);
    std::optional<harness::GraphicsTerminal> terminal;
    m.on_wait = [&](platform::TestMachine& machine) {
      const platform::DotGeometry cell = platform::dot_geometry(machine.dot_mode);
      if (!terminal) terminal.emplace(cell, platform::Rgb{}, xterm_js_cell);
      renderer.set_cell_geometry(cell);
      std::string out;
      renderer.frame(machine.screen, machine.driver.plane(), false, out);
      terminal->feed(out);
      ASSERT_TRUE(terminal->faults().empty()) << terminal->faults().front();
    };
    harness::run(m);
    ASSERT_TRUE(terminal);
    EXPECT_GE(terminal->sixel_pictures(), 3);
  }
}

}  // namespace
