// The graphics plane under a text cell as one braille character: 2 x 4 dots,
// each lit when any pixel of its part of the cell is lit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/graphics_plane.h"
#include "platform/screen_model.h"

namespace platform {

struct BrailleCell {
  std::uint8_t pattern = 0;  // bit per dot in the Unicode braille order; 0 for nothing lit
  std::uint8_t colour = 0;   // palette index of the topmost lit pixel
  bool operator==(const BrailleCell&) const = default;
};

// The cell at 1-based row and column of a plane made of cells of this size.
BrailleCell braille_cell(const GraphicsPlane& plane, DotGeometry cell, int row, int column);

// The plane under every cell of the screen as braille.
class BrailleCells {
 public:
  // Makes every cell from this plane, of cells of `cell` dots.
  void make(const GraphicsPlane& plane, DotGeometry cell);
  // The cell at 1-based row and column.
  const BrailleCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1) * SCREEN_COLUMNS +
                  static_cast<std::size_t>(column - 1)];
  }

 private:
  std::array<BrailleCell, SCREEN_ROWS * SCREEN_COLUMNS> cells_{};
};

// The UTF-8 of the braille character with this pattern.
void append_braille(std::string& out, std::uint8_t pattern);

}  // namespace platform
