// How the terminal shows the graphics plane, chosen once at start: braille
// characters anywhere, or the plane dot for dot as a kitty graphics picture
// under the text or as sixel pictures with the text over them.
#pragma once

#include <cstdint>
#include <numeric>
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

// Pixels per text cell along one axis, as a fraction: `pixels` for `cells`
// cells, in lowest terms. Whole pixels, or fractional where the terminal lays
// its cells out so (its text area over its rows or columns).
class CellSpan {
 public:
  constexpr CellSpan(int pixels = 0, int cells = 1) : pixels_(pixels), cells_(cells) {
    const int divisor = std::gcd(pixels_, cells_);
    if (divisor > 1) {
      pixels_ /= divisor;
      cells_ /= divisor;
    }
  }
  // At least one pixel per cell, and a positive count of cells.
  constexpr bool usable() const { return cells_ > 0 && pixels_ >= cells_; }
  // The pixel where the 0-based cell `cell` begins: the one nearest its exact
  // place, as the terminal rounds it.
  constexpr int edge(int cell) const {
    if (cells_ <= 0) return 0;
    const std::int64_t twice = 2 * static_cast<std::int64_t>(cell) * pixels_ + cells_;
    return static_cast<int>(twice / (2 * static_cast<std::int64_t>(cells_)));
  }
  // One cell rounded to whole pixels.
  constexpr int rounded() const { return edge(1); }
  // Fewer pixels per cell than `dots`.
  constexpr bool below(int dots) const {
    return static_cast<std::int64_t>(pixels_) < static_cast<std::int64_t>(dots) * cells_;
  }
  constexpr bool operator==(const CellSpan&) const = default;

 private:
  int pixels_;
  int cells_;
};

// A text cell's size in pixels, fractional where the terminal's cells are.
struct CellSize {
  CellSpan width;
  CellSpan height;
  constexpr CellSize() = default;
  constexpr CellSize(CellSpan across, CellSpan down) : width(across), height(down) {}
  // A cell of whole pixels.
  constexpr CellSize(PixelSize whole) : width(whole.width), height(whole.height) {}
  constexpr PixelSize rounded() const { return {width.rounded(), height.rounded()}; }
  constexpr bool operator==(const CellSize&) const = default;
};

// The way chosen and what the terminal told of it; the plane display of that
// way (plane_display.h) draws by it.
struct DisplayMode {
  PictureKind kind = PictureKind::BRAILLE;
  // One text cell in pixels, where the terminal told it (sixel mode needs it).
  std::optional<CellSize> cell{};
  // The largest sixel picture the terminal takes, where it told it.
  std::optional<PixelSize> sixel_limit{};
  // The background the screen shows: the terminal's default as it told it,
  // or, where the program paints its cells, the terminal's black (its
  // palette's colour 0).
  std::optional<Rgb> background{};
  // The terminal's background is light: every cell the program draws gets a
  // black background and its own foreground, and the terminal's default
  // colours are left as they are.
  bool painted = false;
  bool operator==(const DisplayMode&) const = default;
};

}  // namespace platform
