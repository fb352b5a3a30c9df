/*
 * Converts a cell's bytes to a character once and answers repeats from a map.
 */
#include "platform/image/cell_characters.h"

#include <string>

#include "platform/cp932.h"

namespace platform {

char32_t CellCharacters::of(const Cell& cell) {
  const bool pair = cell.kind != Cell::SINGLE;
  // The first byte goes high: 0x82 and 0xA0 make key 0x82A0.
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
