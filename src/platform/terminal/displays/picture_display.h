// How the terminal shows the graphics plane, chosen once at start: braille
// characters anywhere, or the plane dot for dot as a kitty graphics picture
// under the text or as sixel pictures with the text over them.
#pragma once

#include <optional>

#include "platform/graphics/palette.h"

namespace platform {

enum class PictureKind { BRAILLE, KITTY, SIXEL };

// A size in the terminal's pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PictureDisplay {
  PictureKind kind = PictureKind::BRAILLE;
  // One text cell in pixels, where the terminal told it (sixel mode needs it).
  std::optional<PixelSize> cell;
  // The largest sixel picture the terminal takes, where it told it.
  std::optional<PixelSize> sixel_limit;
  // The background the screen shows: the terminal's default as it told it,
  // or black where the program paints its cells.
  std::optional<Rgb> background;
  // The terminal's background is light: every cell the program draws gets a
  // black background and its own foreground, and the terminal's default
  // colours are left as they are.
  bool painted = false;
  bool operator==(const PictureDisplay&) const = default;
};

}  // namespace platform
