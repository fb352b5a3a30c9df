// A picture of few colours: one palette index a dot. Pages kept for a print
// run are composed this way, in a third of an RgbImage's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/palette.h"

namespace platform {

// Indices row by row from the top left, into `palette`.
struct IndexedImage {
  using Colour = std::uint8_t;
  static constexpr std::size_t MOST_COLOURS = 256;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> palette;

  // A blank (black) image of this size.
  static IndexedImage blank(int width, int height);
  // The index of the colour, added to the palette when new; once the palette
  // is full, its last colour's.
  Colour colour(Rgb rgb);
  // Outside the image: index 0.
  Colour at(int x, int y) const;
  // Dots outside the image are dropped.
  void set(int x, int y, Colour colour);
};

}  // namespace platform
