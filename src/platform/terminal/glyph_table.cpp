/*
 * Converts CP932 bytes to UTF-8 on demand and keeps the results, so repeated lookups return
 * references to stored text. The first single-byte request fills all 256 entries, which do not
 * depend on the width. Double-byte pairs are made one at a time, validated first and then fitted
 * to two columns for the current width.
 */
#include "platform/terminal/glyph_table.h"

#include "platform/cp932.h"

namespace platform {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  // Continuation bytes are 10xxxxxx, so counting the others counts characters: E3 81 82 gives 1.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  return n;
}

// The UTF-8 of a double-byte character; a pair that is no CP932 character
// shows as one replacement character.
std::string plain_text(std::uint8_t lead, std::uint8_t trail) {
  const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::string text = cp932_to_utf8(std::string_view(bytes, 2));
  return characters(text) == 1 ? text : std::string(REPLACEMENT);
}

// Whether the text holds a block element (U+2580 to U+259F).
bool has_block_element(std::string_view utf8) {
  for (std::size_t at = utf8.find("\xE2\x96"); at != std::string_view::npos;
       at = utf8.find("\xE2\x96", at + 1)) {
    // The third byte decides: E2 96 9F matches, but E2 96 A0 (U+25A0) does not and the search goes
    // on.
    if (at + 2 < utf8.size() && static_cast<unsigned char>(utf8[at + 2]) <= 0x9F) return true;
  }
  return false;
}

}  // namespace

GlyphTable::GlyphTable(AmbiguousWidth width) : width_(width) {}

void GlyphTable::set_width(AmbiguousWidth width) {
  width_ = width;
  // This invalidates references double_byte has returned; its later insertions do not.
  double_.clear();
}

const std::string& GlyphTable::single(std::uint8_t byte) {
  if (!singles_made_) {
    for (std::size_t b = 0; b < single_.size(); ++b) {
      single_[b] = cp932_to_utf8(std::string(1, static_cast<char>(b)));
    }
    singles_made_ = true;
  }
  return single_[byte];
}

const DoubleByteGlyph& GlyphTable::double_byte(std::uint8_t lead, std::uint8_t trail) {
  const auto key = static_cast<std::uint16_t>(lead << 8 | trail);
  auto found = double_.find(key);
  if (found == double_.end()) {
    const std::string plain = plain_text(lead, trail);
    std::string text = two_column_text(plain, width_);
    const bool block = has_block_element(text);
    found = double_.emplace(key, DoubleByteGlyph{std::move(text), plain.size(), block}).first;
  }
  return found->second;
}

}  // namespace platform
