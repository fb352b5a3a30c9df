// The graphics plane under the text screen: one colour index per dot.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The text cell of a dot mode, in dots; the plane is 80 cells by 25.
struct DotGeometry {
  int cell_width;
  int cell_height;
};
DotGeometry dot_geometry(int dot_mode);

class GraphicsPlane {
 public:
  // A blank plane of this size.
  void resize(int width, int height);
  void clear();
  int width() const { return width_; }
  int height() const { return height_; }
  // Colour index 0 to 15; 0 (black) is an unlit dot. Outside the plane: 0.
  std::uint8_t at(int x, int y) const;
  // Dots outside the plane are dropped.
  void set(int x, int y, std::uint8_t colour);
  // Every dot, row by row from the top.
  std::span<const std::uint8_t> dots() const { return dots_; }
  // Grows with every change.
  std::uint64_t generation() const { return generation_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> dots_;
  std::uint64_t generation_ = 0;
  std::uint64_t blank_generation_ = 0;  // the last generation known all unlit
};

}  // namespace platform
