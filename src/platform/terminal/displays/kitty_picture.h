// The graphics plane as a kitty graphics picture: one paletted PNG in the
// screen's colours, unlit dots transparent, transmitted and placed under the
// text by APC G commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics_plane.h"
#include "platform/terminal/displays/display_mode.h"

namespace platform {

// The plane's first `dot_rows` rows as a 4-bit paletted PNG: the screen
// palette up to the highest colour they use, index 0 fully transparent.
// Empty if there is nothing to show or it cannot be made.
std::string plane_png(const GraphicsPlane& plane, int dot_rows);
// The PNG's image data before deflating: each of those rows as its filter
// type (0, none) and its dots, two a byte.
std::string plane_scanlines(const GraphicsPlane& plane, int dot_rows);
// The plane's rows down to the end of the last cell row (of `cell_height`
// dots) that holds a lit dot; 0 when none is lit. Only they need a picture.
int lit_dot_rows(const GraphicsPlane& plane, int cell_height);

// The PNG of the plane's first `cell_rows` cell rows (cells of `cell` dots)
// for terminal cells of `pixels`: reduced along each axis where the pixels
// are fewer than the dots (plane_reduction.h), dot for dot where not. The
// last one made is given again while the plane's dots, the sizes and the rows
// stay the same: a repaint or a resize sends the picture already made.
class KittyPictures {
 public:
  const std::string& png(const GraphicsPlane& plane, DotGeometry cell, CellSize pixels,
                         int cell_rows);

 private:
  std::vector<std::uint8_t> dots_;
  DotGeometry cell_{0, 0};
  CellSize pixels_;
  int cell_rows_ = 0;
  std::string png_;
};

// Where a picture goes: at the cursor cell, scaled to `columns` x `rows`
// cells, with `source` the part of the picture shown (all of it if none).
struct KittyPlacement {
  struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  int id = 1;
  int columns = 0;
  int rows = 0;
  std::optional<Rectangle> source;
  // Over the cell backgrounds (a painted screen, whose black cells would hide
  // it) rather than under them.
  bool over_backgrounds = false;
};

// Appends the commands that transmit `png` under the placement's id and show
// it below the text, the cursor kept, no replies.
void append_kitty_picture(std::string& out, std::string_view png, const KittyPlacement& placement);

// The command that deletes the image with this id, and only it.
std::string kitty_delete(int id);

}  // namespace platform
