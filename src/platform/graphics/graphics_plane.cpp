/*
 * Keeps one colour byte per dot, row after row, and counts changes so that blanking can skip work.
 * The dots are all 0 whenever the two counters are equal: resizing and clearing set them equal,
 * and a changed dot moves generation_ ahead.
 */
#include "platform/graphics/graphics_plane.h"

#include <algorithm>

namespace platform {

DotGeometry dot_geometry(int dot_mode) {
  switch (dot_mode) {
    case 1:
      return {8, 8};
    case 3:
      return {12, 24};
    case 4:
      return {12, 25};
    case 5:
      return {14, 30};
    default:
      return {8, 16};
  }
}

void GraphicsPlane::resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  dots_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  blank_generation_ = ++generation_;
}

// A plane not drawn on since it was last blank is not filled again.
void GraphicsPlane::clear() {
  if (generation_ != blank_generation_) std::fill(dots_.begin(), dots_.end(), std::uint8_t{0});
  blank_generation_ = ++generation_;
}

std::uint8_t GraphicsPlane::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // On a plane 640 wide, dot (3, 2) is at 2 * 640 + 3 = 1283.
  return dots_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x)];
}

void GraphicsPlane::set(int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t& dot = dots_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x)];
  // Writing the same colour must not raise the count, or a blank plane would be filled again.
  if (dot == colour) return;
  dot = colour;
  ++generation_;
}

}  // namespace platform
