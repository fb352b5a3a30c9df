/*
 * Maps terminal pixels back to plane dots and picks one colour for each pixel. pixel_spans finds
 * the dots behind each pixel along a single axis, pixel_colour scans the rectangle where a column
 * span and a row span cross, and reduced_plane runs both over the grid to fill a new plane.
 */
#include "platform/terminal/displays/plane_reduction.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/screen_model.h"

namespace platform {
namespace {

// Where dots of several colours fall on one pixel, the first of these wins:
// the curves' colours (red, cyan, green, magenta and light blue), the other
// colours, and last the yellow of the frame and the grid.
constexpr std::array<std::uint8_t, 15> PRECEDENCE{2,  5,  4,  3, 9, 1,  10, 11,
                                                  12, 13, 15, 7, 8, 14, 6};

constexpr std::array<std::uint8_t, 16> ranks() {
  std::array<std::uint8_t, 16> rank{};  // 0, unlit, ranks lowest
  for (std::size_t i = 0; i < PRECEDENCE.size(); ++i) {
    // Colour 2, first in the list, gets rank 15 and colour 6, the last, gets 1.
    rank[PRECEDENCE[i]] = static_cast<std::uint8_t>(PRECEDENCE.size() - i);
  }
  return rank;
}
constexpr std::array<std::uint8_t, 16> RANK = ranks();

}  // namespace

std::vector<DotSpan> pixel_spans(int first_cell, int cells, int dots, CellSpan pixels, int extent) {
  if (cells <= 0 || dots <= 0 || first_cell < 0 || !pixels.usable()) return {};
  const int start = pixels.edge(first_cell);
  // Sized from the cells' edges, not cells times a width, because neighbouring cells may differ by
  // a pixel when the size is a fraction.
  std::vector<DotSpan> spans(static_cast<std::size_t>(pixels.edge(first_cell + cells) - start));
  for (int c = 0; c < cells; ++c) {
    const int left = pixels.edge(first_cell + c);
    const int width = pixels.edge(first_cell + c + 1) - left;
    DotSpan* cell = spans.data() + (left - start);
    const int origin = (first_cell + c) * dots;
    if (width >= dots) {
      for (int p = 0; p < width; ++p) {
        // The dot under the pixel's centre, in integers: with 8 dots on 12 pixels, pixel 11 gives
        // 23 * 8 / 24 = 7.
        const int d = origin + (2 * p + 1) * dots / (2 * width);
        cell[p] = {d, d + 1};
      }
    } else {
      // Dot d's centre lies on pixel (2d + 1) * width / (2 * dots); every
      // pixel gets at least one dot, since the centres lie closer than a pixel.
      for (int d = 0; d < dots; ++d) {
        // With 8 dots on 6 pixels, dots 1 and 2 give 18 / 16 and 30 / 16, so both land on pixel 1.
        DotSpan& span = cell[(2 * d + 1) * width / (2 * dots)];
        // An end of 0 marks a span without dots yet, since the first dot sets it to at least 1.
        if (span.end == 0) span.begin = origin + d;
        span.end = origin + d + 1;
      }
    }
  }
  for (DotSpan& s : spans) {
    // Spans beyond the plane become empty, so pixel_colour reads nothing there and returns 0.
    s.begin = std::clamp(s.begin, 0, extent);
    s.end = std::clamp(s.end, s.begin, extent);
  }
  return spans;
}

std::uint8_t pixel_colour(const GraphicsPlane& plane, DotSpan x, DotSpan y) {
  const std::span<const std::uint8_t> dots = plane.dots();
  const auto width = static_cast<std::size_t>(plane.width());
  std::uint8_t best = 0;
  for (int row = y.begin; row < y.end; ++row) {
    const std::uint8_t* line = dots.data() + static_cast<std::size_t>(row) * width;
    for (int column = x.begin; column < x.end; ++column) {
      // The mask keeps the index within RANK's 16 entries.
      const auto colour = static_cast<std::uint8_t>(line[column] & 15U);
      if (RANK[colour] > RANK[best]) best = colour;
    }
  }
  return best;
}

CellSize reduced_cell(DotGeometry cell, CellSize pixels) {
  return {pixels.width.below(cell.cell_width) ? pixels.width : CellSpan(cell.cell_width),
          pixels.height.below(cell.cell_height) ? pixels.height : CellSpan(cell.cell_height)};
}

GraphicsPlane reduced_plane(const GraphicsPlane& plane, DotGeometry cell, CellSize pixels,
                            int cell_rows) {
  const CellSize reduced = reduced_cell(cell, pixels);
  GraphicsPlane out;
  // Without a usable size the plane is returned before any resize.
  if (!reduced.width.usable() || !reduced.height.usable()) return out;
  const std::vector<DotSpan> xs =
      pixel_spans(0, SCREEN_COLUMNS, cell.cell_width, reduced.width, plane.width());
  const std::vector<DotSpan> ys = pixel_spans(0, std::clamp(cell_rows, 0, SCREEN_ROWS),
                                              cell.cell_height, reduced.height, plane.height());
  out.resize(static_cast<int>(xs.size()), static_cast<int>(ys.size()));
  for (std::size_t y = 0; y < ys.size(); ++y) {
    for (std::size_t x = 0; x < xs.size(); ++x) {
      out.set(static_cast<int>(x), static_cast<int>(y), pixel_colour(plane, xs[x], ys[y]));
    }
  }
  return out;
}

}  // namespace platform
