// Drawing on the graphics plane: lines, rectangles and circles in one colour
// index. Dots outside the plane are clipped; any coordinates are allowed.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics_plane.h"

namespace platform {

// Both end points and the dots between them (Bresenham).
void draw_line(GraphicsPlane& plane, int x1, int y1, int x2, int y2, std::uint8_t colour);
// The axis-parallel rectangle with these opposite corners: its outline, or
// the outline and everything inside it.
void draw_rectangle(GraphicsPlane& plane, int x1, int y1, int x2, int y2, std::uint8_t colour,
                    bool filled);
// The circle by the midpoint method: its outline, or the outline and its
// inside. Radius 0 is the centre dot, radius 1 the four dots around it.
void draw_circle(GraphicsPlane& plane, int cx, int cy, int radius, std::uint8_t colour,
                 bool filled);

}  // namespace platform
