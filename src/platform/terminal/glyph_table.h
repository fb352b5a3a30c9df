// The terminal text of the program's CP932 characters, each converted to
// UTF-8 once: single-byte characters take one column, double-byte ones two.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/terminal/asking/ambiguous_width.h"

namespace platform {

// A double-byte character as sent, and the size of its plain UTF-8.
struct DoubleByteGlyph {
  std::string text;
  std::size_t plain_bytes;
  // Drawn with block elements, which some terminals smear a pixel into the
  // cells beside them.
  bool block;
};

class GlyphTable {
 public:
  explicit GlyphTable(AmbiguousWidth width);

  // The width learned late: double-byte characters are made anew.
  void set_width(AmbiguousWidth width);

  // A single-byte character (ASCII or half-width katakana); control codes
  // are themselves.
  const std::string& single(std::uint8_t byte);
  // A double-byte character, with what keeps it two columns wide.
  const DoubleByteGlyph& double_byte(std::uint8_t lead, std::uint8_t trail);

 private:
  AmbiguousWidth width_;
  std::array<std::string, 256> single_;  // made at the first use: a pipe needs none
  bool singles_made_ = false;
  std::unordered_map<std::uint16_t, DoubleByteGlyph> double_;
};

}  // namespace platform
