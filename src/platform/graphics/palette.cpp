#include "platform/graphics/palette.h"

#include <array>

namespace platform {
namespace {

// ANSI colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white) of palette indices 0 to 7.
constexpr std::array<std::uint8_t, 8> ANSI_OF_PALETTE{0, 4, 1, 5, 2, 6, 3, 7};

constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};

// Index order: black, blue, red, magenta, green, cyan, yellow, white, then the
// light versions of each.
constexpr std::array<Rgb, 16> SCREEN_COLOURS{{
    {0, 0, 0},
    {0, 0, 238},
    {205, 0, 0},
    {205, 0, 205},
    {0, 205, 0},
    {0, 205, 205},
    {205, 205, 0},
    {229, 229, 229},
    {127, 127, 127},
    {92, 92, 255},
    {255, 0, 0},
    {255, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

// On white paper: white becomes black, yellow a dark ochre, and every hue
// dark enough to read; the light versions stay a little lighter.
constexpr std::array<Rgb, 16> PAPER_COLOURS{{
    {255, 255, 255},
    {0, 0, 170},
    {190, 0, 0},
    {150, 0, 150},
    {0, 130, 0},
    {0, 120, 140},
    {150, 110, 0},
    {0, 0, 0},
    {90, 90, 90},
    {40, 70, 210},
    {220, 40, 40},
    {190, 40, 190},
    {30, 160, 30},
    {0, 150, 170},
    {180, 140, 0},
    {0, 0, 0},
}};

// The palette index of an SGR colour 30 to 37: the light version, as a text
// screen shows it.
std::size_t index_of_text_colour(std::uint8_t sgr) {
  std::size_t index = 0;
  while (index + 1 < ANSI_OF_PALETTE.size() && ANSI_OF_PALETTE[index] != sgr - 30) ++index;
  return index + 8;
}

}  // namespace

Rgb graphics_colour(ImageStyle style, std::uint8_t index) {
  const std::size_t i = index & 15u;
  return style == ImageStyle::SCREEN ? SCREEN_COLOURS[i] : PAPER_COLOURS[i];
}

int palette_foreground(std::uint8_t index) {
  const int ansi = ANSI_OF_PALETTE[index & 7U];
  return (index & 8U) != 0 ? 90 + ansi : 30 + ansi;
}

Rgb background_colour(ImageStyle style) {
  return style == ImageStyle::SCREEN ? BLACK : WHITE;
}

Rgb text_colour(ImageStyle style, const Attributes& attributes) {
  if (style == ImageStyle::PAPER) return BLACK;
  if (attributes.foreground < 30 || attributes.foreground > 37) return WHITE;
  return SCREEN_COLOURS[index_of_text_colour(attributes.foreground)];
}

}  // namespace platform
