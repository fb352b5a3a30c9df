// Glyphs from a GNU Unifont hex file ("XXXX:" then 32 hex digits for an
// 8 x 16 glyph or 64 for a 16 x 16 one), read only when asked for and only
// the glyphs asked for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/image/rgb_image.h"

namespace platform {

inline constexpr const char* DEFAULT_FONT_PATH = "/usr/share/unifont/unifont_jp.hex";

struct Glyph {
  int width = 8;  // 8 or 16 dots; always 16 high
  // One row per entry, the leftmost dot in bit 15.
  std::array<std::uint16_t, 16> rows{};
  bool lit(int x, int y) const;
};

class GlyphFont {
 public:
  explicit GlyphFont(std::string path = DEFAULT_FONT_PATH) : path_(std::move(path)) {}

  // Another font file; forgets every glyph read so far.
  void set_path(std::string path);
  const std::string& path() const { return path_; }

  // Reads those of these code points that were not asked for before, in one
  // pass over the file. An error when the file cannot be opened or read, is
  // not a regular file, or has given no glyph at all.
  std::optional<ImageError> load(std::span<const char32_t> code_points);
  // A glyph loaded before, or nullptr when the font has none for it.
  const Glyph* find(char32_t code_point) const;

 private:
  std::string path_;
  // Every code point asked for: its glyph, or nothing when the font lacks it.
  std::unordered_map<char32_t, std::optional<Glyph>> glyphs_;
};

}  // namespace platform
