// Whole sessions in the picture displays on terminal cells of other pixel
// sizes than the plane's cells, shown by the graphics terminal: every lit dot
// of the plane under a blank cell should show in its colour on the pixel its
// centre falls on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "harness/graphics_terminal.h"
#include "harness/session.h"
#include "platform/graphics/palette.h"
#include "platform/terminal/terminal_renderer.h"

namespace {

using platform::DotGeometry;
using platform::PictureKind;
using platform::PixelSize;

// Title, chart, next month (space) and an explanation page (x).
harness::Script title_chart_next_month_page() {
  harness::Script s;
  for (const char* key : {"\r", "\r", " ", "x"}) s.pause().type(key);
  return s.pause();
}

bool blank(const platform::Cell& c) {
  return c.kind == platform::Cell::SINGLE && c.byte == ' ' && !c.attributes.reverse;
}

// The pixel of `pixels` a cell on which the centre of dot `d` (of `dots` a
// cell) falls.
int pixel_of(int d, int dots, int pixels) {
  const int cell = d / dots;
  const double centre = (d % dots + 0.5) * pixels / dots;
  return cell * pixels + static_cast<int>(std::floor(centre));
}

bool same(platform::Rgb a, platform::Rgb b) {
  // A sixel colour is a percentage: 205 comes back as 204.
  return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
         std::abs(a.blue - b.blue) <= 2;
}

struct Count {
  long visible = 0;
  long shown = 0;
};

// Counts the plane's lit dots under blank cells and those the terminal shows.
void count_dots(const platform::TestMachine& m, DotGeometry cell, PixelSize pixels,
                const platform::RgbImage& image, Count& count) {
  const platform::GraphicsPlane& plane = m.driver.plane();
  for (int y = 0; y < plane.height(); ++y) {
    for (int x = 0; x < plane.width(); ++x) {
      const std::uint8_t dot = plane.at(x, y);
      if (dot == 0 || !blank(m.screen.cell(y / cell.cell_height + 1, x / cell.cell_width + 1))) {
        continue;
      }
      ++count.visible;
      const platform::Rgb shown = image.at(pixel_of(x, cell.cell_width, pixels.width),
                                           pixel_of(y, cell.cell_height, pixels.height));
      if (same(shown, platform::graphics_colour(platform::ImageStyle::SCREEN, dot))) ++count.shown;
    }
  }
}

Count session_on(PictureKind kind, const char* dot_mode, PixelSize pixels) {
  platform::TestMachine m;
  harness::prepare(m, {.command_tail = std::string(dot_mode) + "1956,3,1",
                       .script = title_chart_next_month_page(),
                       .date = {2026, 3, 15, 1}});
  platform::GlyphTable glyphs(platform::AmbiguousWidth::WIDE);
  platform::TerminalRenderer renderer(glyphs);
  std::optional<harness::GraphicsTerminal> terminal;
  Count count;
  m.on_wait = [&](platform::TestMachine& machine) {
    const DotGeometry cell = platform::dot_geometry(machine.dot_mode);
    if (!terminal) {
      terminal.emplace(DotGeometry{pixels.width, pixels.height});
      renderer.set_display_mode({.kind = kind, .cell = pixels});
      renderer.repaint(25, 80);
    }
    renderer.set_cell_geometry(cell);
    std::string out;
    renderer.frame(machine.screen, machine.driver.plane(), false, out);
    terminal->feed(out);
    ASSERT_TRUE(terminal->faults().empty()) << terminal->faults().front();
    const platform::ImageResult shown = terminal->image();
    ASSERT_TRUE(shown.ok());
    count_dots(machine, cell, pixels, shown.image, count);
  };
  harness::run(m);
  return count;
}

// Cells from xterm's 6 x 13 to 16 x 32 pixels (mlterm's 10 x 19 among them, whose
// height six-pixel bands do not divide either), in every dot mode (8 x 8 to
// 14 x 30 dots a cell): smaller cells are given the plane reduced so that
// every line stays, larger ones the dots enlarged.
TEST(PictureCells, EveryLitDotShowsInItsColourOnItsPixel) {
  const PixelSize cells[] = {{6, 13}, {8, 16}, {9, 18}, {10, 19}, {10, 20}, {16, 32}};
  const char* dot_modes[] = {"8 ", "", "24 ", "25 ", "30 "};
  for (PictureKind kind : {PictureKind::KITTY, PictureKind::SIXEL}) {
    for (const char* mode : dot_modes) {
      for (PixelSize pixels : cells) {
        const std::string what =
            std::string(kind == PictureKind::KITTY ? "kitty" : "sixel") + ", dot mode '" + mode +
            "', cells of " + std::to_string(pixels.width) + " x " + std::to_string(pixels.height);
        SCOPED_TRACE(what);
        const Count c = session_on(kind, mode, pixels);
        ASSERT_GT(c.visible, 1000);
        EXPECT_GE(static_cast<double>(c.shown), 0.99 * static_cast<double>(c.visible))
            << what << ": " << c.shown << " of " << c.visible << " lit dots shown";
      }
    }
  }
}

}  // namespace
