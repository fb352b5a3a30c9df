#include "platform/graphics/rasteriser.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

// Dots x1 to x2 of row y, as far as they lie on the plane.
void fill_span(GraphicsPlane& plane, int y, int x1, int x2, std::uint8_t colour) {
  if (y < 0 || y >= plane.height()) return;
  const int first = std::max(0, std::min(x1, x2));
  const int last = std::min(plane.width() - 1, std::max(x1, x2));
  for (int x = first; x <= last; ++x) plane.set(x, y, colour);
}

// The eight dots that one step of the midpoint method gives.
void set_octants(GraphicsPlane& plane, int cx, int cy, int dx, int dy, std::uint8_t colour) {
  plane.set(cx + dx, cy + dy, colour);
  plane.set(cx - dx, cy + dy, colour);
  plane.set(cx + dx, cy - dy, colour);
  plane.set(cx - dx, cy - dy, colour);
  plane.set(cx + dy, cy + dx, colour);
  plane.set(cx - dy, cy + dx, colour);
  plane.set(cx + dy, cy - dx, colour);
  plane.set(cx - dy, cy - dx, colour);
}

// The four rows that one step of the midpoint method spans inside the circle.
void fill_octant_spans(GraphicsPlane& plane, int cx, int cy, int dx, int dy, std::uint8_t colour) {
  fill_span(plane, cy + dy, cx - dx, cx + dx, colour);
  fill_span(plane, cy - dy, cx - dx, cx + dx, colour);
  fill_span(plane, cy + dx, cx - dy, cx + dy, colour);
  fill_span(plane, cy - dx, cx - dy, cx + dy, colour);
}

}  // namespace

void draw_line(GraphicsPlane& plane, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // Coordinates are 16-bit, so the doubled error term stays far inside int.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    plane.set(x, y, colour);
    if (x == x2 && y == y2) return;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += sx;
    }
    if (doubled <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void draw_rectangle(GraphicsPlane& plane, int x1, int y1, int x2, int y2, std::uint8_t colour,
                    bool filled) {
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  if (filled) {
    for (int y = std::max(0, top); y <= std::min(plane.height() - 1, bottom); ++y) {
      fill_span(plane, y, x1, x2, colour);
    }
    return;
  }
  fill_span(plane, top, x1, x2, colour);
  fill_span(plane, bottom, x1, x2, colour);
  for (int y = std::max(0, top); y <= std::min(plane.height() - 1, bottom); ++y) {
    plane.set(x1, y, colour);
    plane.set(x2, y, colour);
  }
}

void draw_circle(GraphicsPlane& plane, int cx, int cy, int radius, std::uint8_t colour,
                 bool filled) {
  int dx = 0;
  int dy = radius;
  int decision = 1 - radius;
  while (dx <= dy) {
    if (filled) {
      fill_octant_spans(plane, cx, cy, dx, dy, colour);
    } else {
      set_octants(plane, cx, cy, dx, dy, colour);
    }
    if (decision < 0) {
      decision += 2 * dx + 3;
    } else {
      decision += 2 * (dx - dy) + 5;
      --dy;
    }
    ++dx;
  }
}

}  // namespace platform
