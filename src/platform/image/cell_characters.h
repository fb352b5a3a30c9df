// The Unicode character a text cell shows, from its CP932 bytes, for drawing
// it with the glyph font. Only the screen image uses it: the terminal sends
// text through its own glyph table.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/screen_model.h"

namespace platform {

class CellCharacters {
 public:
  // The character of a SINGLE or LEAD cell; U+FFFD when CP932 has none.
  char32_t of(const Cell& cell);

 private:
  // Conversions made so far, by the cell's one or two bytes.
  std::unordered_map<std::uint16_t, char32_t> known_;
};

}  // namespace platform
