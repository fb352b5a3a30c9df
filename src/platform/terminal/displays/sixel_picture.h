// The graphics plane as a sixel picture: whole cell rows of it, each plane
// cell scaled to one terminal cell of the terminal's pixel size.
#pragma once

#include <string>

#include "platform/graphics/graphics_plane.h"
#include "platform/graphics/palette.h"
#include "platform/terminal/displays/display_mode.h"

namespace platform {

// The largest cell side, in pixels, a picture is made for.
inline constexpr int MAX_SIXEL_CELL = 256;
// The pixel rows of one sixel band.
inline constexpr int SIXEL_BAND = 6;

// Whether pictures are made for cells of these pixels along an axis.
constexpr bool sixel_side(CellSpan pixels) {
  return pixels.usable() && pixels.rounded() <= MAX_SIXEL_CELL;
}

// The plane's cell rows [first_row, end_row) (0-based, all 80 columns, each
// cell `cell` dots) as one sixel picture, `pixels` per cell (each cell the
// pixels between its edges, where they are a fraction), reduced where the
// pixels are fewer than the dots (see plane_reduction.h), elsewhere every
// pixel the dot under its centre. Lit dots take the screen palette's colours,
// unlit ones `background`. The picture is drawn from the cursor cell. Nothing
// when the rows hold no row of the plane or the cell sizes are below one
// pixel or above MAX_SIXEL_CELL.
std::string sixel_picture(const GraphicsPlane& plane, DotGeometry cell, CellSize pixels,
                          int first_row, int end_row, Rgb background);

}  // namespace platform
