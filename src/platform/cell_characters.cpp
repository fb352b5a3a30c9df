/*
 * Turns a screen cell's CP932 byte or byte pair into one Unicode character by converting it to
 * UTF-8 and decoding the first character of the result. Answers are kept in known_, so a code met
 * before skips the conversion.
 */
#include "platform/cell_characters.h"

#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The first character of UTF-8 text; U+FFFD when there is none or it is malformed.
char32_t first_code_point(std::string_view utf8) {
  if (utf8.empty()) return REPLACEMENT;
  const auto lead = static_cast<std::uint8_t>(utf8[0]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) return lead;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
  } else {
    return REPLACEMENT;
  }
  if (utf8.size() < length) return REPLACEMENT;
  // Each further byte must have the form 10xxxxxx and adds six bits: E3 81 82 gives 3, then 0xC1,
  // then 0x3042.
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    if ((b & 0xC0u) != 0x80u) return REPLACEMENT;
    c = c << 6 | (b & 0x3Fu);
  }
  return c;
}

}  // namespace

char32_t CellCharacters::of(const Cell& cell) {
  const bool pair = cell.kind != Cell::SINGLE;
  // A pair's first byte goes in the high half, so 82 A0 has the key 0x82A0, while a single byte
  // stays below 0x100.
  const auto key = static_cast<std::uint16_t>(pair ? cell.byte << 8 | cell.trail : cell.byte);
  const auto it = known_.find(key);
  if (it != known_.end()) return it->second;
  std::string bytes(1, static_cast<char>(cell.byte));
  if (pair) bytes.push_back(static_cast<char>(cell.trail));
  const char32_t c = first_code_point(cp932_to_utf8(bytes));
  known_.emplace(key, c);
  return c;
}

}  // namespace platform
