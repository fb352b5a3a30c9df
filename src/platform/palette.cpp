#include "platform/palette.h"

#include <array>

namespace platform {
namespace {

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

// The palette index of an SGR colour 30 to 37 (black, red, green, yellow,
// blue, magenta, cyan, white): the light version, as a text screen shows it.
std::uint8_t index_of_text_colour(std::uint8_t sgr) {
  constexpr std::array<std::uint8_t, 8> LIGHT{8, 10, 12, 14, 9, 11, 13, 15};
  return LIGHT[static_cast<std::size_t>(sgr - 30) & 7];
}

}  // namespace

Rgb graphics_colour(ImageStyle style, std::uint8_t index) {
  const std::size_t i = index & 15u;
  return style == ImageStyle::SCREEN ? SCREEN_COLOURS[i] : PAPER_COLOURS[i];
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
