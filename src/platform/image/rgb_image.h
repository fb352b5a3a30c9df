// An RGB picture of the screen or of a printed page, and what can go wrong in
// making or saving one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/palette.h"

namespace platform {

// Pixels row by row from the top left, three bytes (red, green, blue) each.
struct RgbImage {
  using Colour = Rgb;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  // A blank (black) image of this size.
  static RgbImage blank(int width, int height);
  // Outside the image: black.
  Rgb at(int x, int y) const;
  // Pixels outside the image are dropped.
  void set(int x, int y, Rgb colour);
  // What set() takes for the colour: the colour itself.
  static Rgb colour(Rgb rgb) { return rgb; }
};

struct ImageError {
  enum Kind {
    FONT_UNAVAILABLE,  // the glyph font cannot be opened or read
    NO_PLANE,          // the graphics plane has no room for 80 x 25 cells
    EMPTY_CROP,        // the crop rectangle holds no dot of the plane
    WRITE_FAILED,      // the image file cannot be written
  };
  Kind kind;
  std::string message;  // for people: what failed, and the file concerned
};

// An image, or why there is none.
struct ImageResult {
  RgbImage image;
  std::optional<ImageError> error;
  bool ok() const { return !error.has_value(); }
};

}  // namespace platform
