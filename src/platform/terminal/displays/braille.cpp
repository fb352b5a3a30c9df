/*
 * Reduces the graphics plane under each text cell to a 2 x 4 dot pattern with one colour, and
 * writes such a pattern as UTF-8. BrailleCells::make fills its cells through braille_cell, so a
 * changed plane shows in them only after another make.
 */
#include "platform/terminal/displays/braille.h"

#include <array>

namespace platform {
namespace {

// Bit of the braille dot in column 0 or 1, row 0 to 3 of the cell.
constexpr std::array<std::array<std::uint8_t, 4>, 2> DOT_BITS{
    {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}}};

}  // namespace

BrailleCell braille_cell(const GraphicsPlane& plane, DotGeometry cell, int row, int column) {
  BrailleCell result;
  if (cell.cell_width <= 0 || cell.cell_height <= 0) return result;
  const int x0 = (column - 1) * cell.cell_width;
  const int y0 = (row - 1) * cell.cell_height;
  for (int dy = 0; dy < cell.cell_height; ++dy) {
    // Scales the pixel row to a dot row 0 to 3: in a cell 16 high, dy 3 gives 12 / 16 = 0 and dy 4
    // gives 1.
    const auto dot_row = static_cast<std::size_t>(dy * 4 / cell.cell_height);
    for (int dx = 0; dx < cell.cell_width; ++dx) {
      const std::uint8_t colour = plane.at(x0 + dx, y0 + dy);
      if (colour == 0) continue;
      // Each dot bit is nonzero, so the pattern is 0 only until the first lit pixel.
      if (result.pattern == 0) result.colour = colour;
      result.pattern |= DOT_BITS[static_cast<std::size_t>(dx * 2 / cell.cell_width)][dot_row];
    }
  }
  return result;
}

void BrailleCells::make(const GraphicsPlane& plane, DotGeometry cell) {
  std::size_t i = 0;  // row by row from the top left
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      cells_[i++] = braille_cell(plane, cell, row, column);
    }
  }
}

void append_braille(std::string& out, std::uint8_t pattern) {
  // U+2800 + pattern: E2 A0..A3 80..BF
  out.push_back(static_cast<char>(0xE2));
  out.push_back(static_cast<char>(0xA0 | (pattern >> 6)));
  out.push_back(static_cast<char>(0x80 | (pattern & 0x3F)));
}

}  // namespace platform
