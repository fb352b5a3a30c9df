/*
 * Compares a screenshot with what the screen model and its graphics plane say it should show.
 * plane_pixels scales the plane to the size of the terminal's cells, and blank_cells_unlike_plane
 * checks the shot against it pixel by pixel where the model has blank cells. for_inner_pixels
 * serves the checks that go cell by cell, on text backgrounds and on rows of one colour.
 * end_screen_faults joins both kinds to judge the screen after the program has ended. Rows and
 * columns count from 1, pixels from 0.
 */
#include "harness/screen_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/session.h"
#include "platform/terminal/displays/plane_reduction.h"

namespace harness {
namespace {

using platform::Rgb;

// Calls f(x, y) for the pixels inside a cell (1-based), off its edges.
template <typename F>
void for_inner_pixels(CellSize cell, int row, int column, F f) {
  // Rounding up at the near edge and down at the far one keeps a pixel shared by two fractional
  // cells out of both. With cells of 8 x 16, row 2 gives y from 17 to 30 and column 2 gives x from
  // 10 to 13, as the loops stop before bottom and right.
  const int top = static_cast<int>(std::ceil((row - 1) * cell.height)) + 1;
  const int bottom = static_cast<int>(std::floor(row * cell.height)) - 1;
  const int left = static_cast<int>(std::ceil((column - 1) * cell.width)) + 2;
  const int right = static_cast<int>(std::floor(column * cell.width)) - 2;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) f(x, y);
  }
}

// A reversed space is painted in the text colour and hides the plane, so it does not count as
// blank.
bool blank(const platform::Cell& c) {
  return c.kind == platform::Cell::SINGLE && c.byte == ' ' && !c.attributes.reverse;
}

// Whether a glyph of the cell may reach into the next: one not in the
// terminal's font, drawn from a fallback font (kana, kanji, symbols).
bool may_overhang(const platform::Cell& c) {
  return c.kind != platform::Cell::SINGLE || c.byte >= 0x80;
}

// The plane as the screen's pixels show it, each pixel the colour of the
// dots it stands for as the picture is made for cells of this size, unlit
// ones as `unlit`.
platform::RgbImage plane_pixels(const platform::TestMachine& m, CellSize cell, Rgb unlit) {
  const platform::GraphicsPlane& plane = m.driver.plane();
  const platform::DotGeometry dots = platform::dot_geometry(m.dot_mode);
  // The whole axis is rounded once, not cell by cell, so the error does not add up: 80 cells of
  // 8.43 pixels make 674, where rounded cells would make 640.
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
      // Colour 0 is an unlit dot. The caller gives its colour, since a terminal's theme decides it
      // and not the palette.
      image.set(x, y, c == 0 ? unlit : platform::graphics_colour(platform::ImageStyle::SCREEN, c));
    }
  }
  return image;
}

std::string described(Rgb c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

}  // namespace

bool near_colour(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
         std::abs(a.blue - b.blue) <= 2;
}

std::string blank_cells_unlike_plane(const platform::RgbImage& shot, const platform::TestMachine& m,
                                     CellSize cell, Rgb unlit, int last_row, Margins margins) {
  const platform::RgbImage plane = plane_pixels(m, cell, unlit);
  // The cells compared: blank ones of the rows read, not beside a glyph that
  // may reach into them.
  const auto quiet = [&](int row, int column) {
    // This test comes first, so cells below last_row are not looked up. It also drops pixels of
    // last_row whose margin reaches into the row below.
    if (row > last_row) return false;
    const platform::Cell& c = m.screen.cell(row, column);
    return blank(c) && !(column > 1 && may_overhang(m.screen.cell(row, column - 1)));
  };
  // The cell (1-based, within the screen) of the pixel whose centre is at
  // `pixel` + 0.5 along an axis of `cells` cells of `size` pixels.
  const auto cell_of = [](int pixel, double size, int cells) {
    // The clamp keeps a margin that reaches past the screen's edge in the outermost cell. With
    // cells of 8.5 pixels, pixel 7 is in cell 1 (7.5 / 8.5 is below 1) and pixel 8 in cell 2 (8.5
    // / 8.5 is 1).
    return std::clamp(static_cast<int>(std::floor((pixel + 0.5) / size)) + 1, 1, cells);
  };
  // Both images are read at the same place, so the smaller of the two sets the bounds.
  const int right = std::min(shot.width, plane.width - margins.row_end);
  const int bottom = std::min(shot.height, plane.height);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < bottom; ++y) {
    // A pixel is compared when the cells within its margins are quiet. With cells 16 high and an
    // end margin of 1, y = 16 looks at y = 15 and 17, so rows 1 and 2 must both be blank there.
    const int top_row = cell_of(y - margins.end, cell.height, platform::SCREEN_ROWS);
    const int bottom_row = cell_of(y + margins.end, cell.height, platform::SCREEN_ROWS);
    for (int x = 0; x < right; ++x) {
      const int left_column = cell_of(x - margins.side, cell.width, platform::SCREEN_COLUMNS);
      const int right_column = cell_of(x + margins.side, cell.width, platform::SCREEN_COLUMNS);
      bool compared = true;
      for (int row = top_row; row <= bottom_row && compared; ++row) {
        for (int column = left_column; column <= right_column && compared; ++column) {
          compared = quiet(row, column);
        }
      }
      if (!compared) continue;
      const Rgb shown = shot.at(x, y);
      // The order matters: wrong is counted up only for a pixel that differs, and its old value
      // lets just the first one through to be described.
      if (near_colour(shown, plane.at(x, y)) || wrong++ > 0) continue;
      first = std::to_string(x) + "," + std::to_string(y) + " (row " +
              std::to_string(cell_of(y, cell.height, platform::SCREEN_ROWS)) + ", column " +
              std::to_string(cell_of(x, cell.width, platform::SCREEN_COLUMNS)) + ") " +
              described(shown) + ", not " + described(plane.at(x, y));
    }
  }
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels, the first at " + first;
}

double text_background_share(const platform::RgbImage& shot, const platform::ScreenModel& screen,
                             CellSize cell, Rgb unlit) {
  // ■ is two bytes in CP932, which the model keeps as the byte and the trail of a LEAD cell.
  const std::string square = sj("■");
  int on_background = 0, all = 0;
  for (int row = 1; row < platform::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
      const platform::Cell& c = screen.cell(row, column);
      if (c.kind == platform::Cell::LEAD && c.byte == static_cast<std::uint8_t>(square[0]) &&
          c.trail == static_cast<std::uint8_t>(square[1])) {
        // Together with the loop's own step this passes over both columns of the block.
        ++column;
        continue;
      }
      if (blank(c) || c.attributes.reverse) continue;
      for_inner_pixels(cell, row, column, [&](int x, int y) {
        ++all;
        on_background += near_colour(shot.at(x, y), unlit);
      });
    }
  }
  // With no text on the screen there is nothing to fault, so the share is 1 and the division by
  // zero is avoided.
  return all == 0 ? 1.0 : static_cast<double>(on_background) / all;
}

// Counts over the inner pixels, so an edge blended with a neighbouring cell does not show up as
// another colour.
int pixels_unlike(const platform::RgbImage& shot, CellSize cell, int row, int first_column,
                  int last_column, Rgb colour) {
  int other = 0;
  for (int column = first_column; column <= last_column; ++column) {
    for_inner_pixels(cell, row, column,
                     [&](int x, int y) { other += !near_colour(shot.at(x, y), colour); });
  }
  return other;
}

std::string end_screen_faults(const platform::RgbImage& shot, const platform::TestMachine& last,
                              CellSize cell, Rgb unlit, Rgb own, const ProgramEnd& end,
                              Margins margins) {
  const int prompt_row = end.prompt_row;
  // Seven columns, as the statuses expected are single digits. The cursor then stands in column 8,
  // and the check for an empty rest of the row starts at column 9.
  const int prompt_columns = static_cast<int>(std::string("PROMPT0").size());
  std::string faults;
  const std::string unlike =
      blank_cells_unlike_plane(shot, last, cell, unlit, prompt_row - 1, margins);
  if (!unlike.empty())
    faults += "blank cells of the last screen unlike its plane: " + unlike + "\n";
  // Here a result of 0 is the fault: letters would leave some pixels in another colour than the
  // background.
  if (pixels_unlike(shot, cell, prompt_row, 1, prompt_columns, own) == 0) {
    faults += "no prompt on row " + std::to_string(prompt_row) + "\n";
  }
  // After the prompt and the cursor.
  if (const int other =
          pixels_unlike(shot, cell, prompt_row, prompt_columns + 2, platform::SCREEN_COLUMNS, own);
      other > 0) {
    faults += std::to_string(other) + " pixels after the prompt not in the terminal's background " +
              described(own) + "\n";
  }
  return faults;
}

}  // namespace harness
