// The terminal's answers to the display queries sent at start, read out of
// the keyboard's bytes: device attributes, the kitty graphics answer, the
// terminal's name and version, its cell and text-area size in pixels, the
// sixel geometry and colour registers, its default background and colour 0
// of its palette.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/palette.h"
#include "platform/terminal/displays/display_mode.h"

namespace platform {

struct CursorReport {
  int row;
  int column;
  bool operator==(const CursorReport&) const = default;
};

struct DisplayReplies {
  // The last answers came: the device attributes (CSI c), or the cursor
  // report asked after them for terminals that do not tell their attributes.
  // A terminal answers in order, so every other answer that will come has
  // come.
  bool finished = false;
  // Cursor reports still to come up to the one that ends the batch, and
  // those that came, in order (the first few).
  int reports_owed = 1;
  std::vector<CursorReport> reports;
  std::vector<int> attributes;
  bool kitty_graphics = false;  // ESC _ G i=31 ; OK
  std::string version;          // XTVERSION's text, e.g. "kitty(0.35.2)"
  std::optional<PixelSize> cell;
  std::optional<PixelSize> text_area;
  std::optional<PixelSize> sixel_geometry;
  std::optional<int> colour_registers;
  std::optional<Rgb> background;
  std::optional<Rgb> palette_black;  // colour 0 of the palette, what SGR 40 paints
  bool operator==(const DisplayReplies&) const = default;
};

// Takes the complete replies at the front of `input` into `replies`. Other
// bytes (keys typed ahead, in the order they came, and every byte after the
// batch is finished) are appended to `keys`. A sequence cut off at the end of
// `input` stays there until more bytes come.
void take_display_replies(std::string& input, DisplayReplies& replies, std::string& keys);

}  // namespace platform
