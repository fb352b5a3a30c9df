// The graphics plane at the pixel size of the terminal's cells. Along an axis
// where a terminal cell has fewer pixels than a plane cell has dots, each
// pixel stands for the dots whose centres fall on it: lit where any of them
// is, so that a line one dot wide never drops out. Along an axis where the
// cell has as many pixels or more, each pixel shows the dot under its centre.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/graphics_plane.h"
#include "platform/terminal/displays/display_mode.h"

namespace platform {

// The plane's dots [begin, end) along one axis that one pixel shows.
struct DotSpan {
  int begin = 0;
  int end = 0;
  bool operator==(const DotSpan&) const = default;
};

// The spans of the pixels of `cells` cells from `first_cell` on, each cell
// `dots` dots of the plane and `pixels` pixels of the terminal (both
// positive; where they are a fraction, each cell the pixels between its
// edges), clipped to the plane's `extent` dots.
std::vector<DotSpan> pixel_spans(int first_cell, int cells, int dots, CellSpan pixels, int extent);

// The colour of the pixel that shows these dots: of the lit ones, the colour
// that ranks first, the curves' colours before the yellow of the frame and
// the grid; 0 where none is lit. The spans lie within the plane.
std::uint8_t pixel_colour(const GraphicsPlane& plane, DotSpan x, DotSpan y);

// A plane cell of `cell` dots shown on a terminal cell of `pixels`: the cell
// of the reduced plane, the smaller of the two along each axis.
CellSize reduced_cell(DotGeometry cell, CellSize pixels);

// The plane's first `cell_rows` cell rows with every axis where the terminal's
// cell is smaller reduced to its pixels, the other axes dot for dot.
GraphicsPlane reduced_plane(const GraphicsPlane& plane, DotGeometry cell, CellSize pixels,
                            int cell_rows);

}  // namespace platform
