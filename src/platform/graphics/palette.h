// The visible colours of the graphics plane's 16 colour indices and of the
// text attributes, on the screen and on printed paper. The terminal takes its
// SGR colours from here and the image room its pixels, so the palette sits in
// the graphics room below both.
#pragma once

#include <cstdint>

#include "platform/screen_model.h"

namespace platform {

// A colour as red, green and blue levels; the pixels of images too.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// SCREEN: black background, bright text, the palette as a display shows it.
// PAPER: white background, black text, graphics in dark colours readable on white.
enum class ImageStyle { SCREEN, PAPER };

// Index 0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan, 6 yellow, 7 white,
// 8 to 15 the light versions of 0 to 7. Index 0 is an unlit dot and shows the
// background. Indices above 15 use their low four bits.
Rgb graphics_colour(ImageStyle style, std::uint8_t index);
// The SGR foreground code (30 to 37, 90 to 97) that shows a palette index on
// a terminal.
int palette_foreground(std::uint8_t index);
// The background: what unlit dots and blank cells show.
Rgb background_colour(ImageStyle style);
// The colour of text written with these attributes (reverse video aside).
Rgb text_colour(ImageStyle style, const Attributes& attributes);

}  // namespace platform
