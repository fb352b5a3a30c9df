/*
 * Builds a driver element from 16-bit words, low byte first, with two length words ahead of the
 * parameters.
 */
#include "devices/graphics_element.h"

#include "console/fatal_error.h"

namespace {

void put_word(GraphicsElement& e, std::int32_t value) {
  if (e.size + 2 > e.bytes.size()) index_guard_failed();
  // Keeps the low 16 bits, so -1 is stored as 0xFFFF.
  const auto word = static_cast<std::uint16_t>(value & 0xFFFF);
  e.bytes[e.size++] = static_cast<std::uint8_t>(word & 0xFF);
  e.bytes[e.size++] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace

GraphicsElement make_graphics_element(graphics_protocol::ElementCode code,
                                      std::initializer_list<std::int32_t> parameters) {
  GraphicsElement e;
  const auto n = static_cast<std::int32_t>(parameters.size() * 2);
  // Counts the bytes after this word: four parameters give 8 + 4 = 12 in a 14-byte element.
  put_word(e, n + 4);
  put_word(e, graphics_protocol::header_word(code));
  put_word(e, n);
  for (std::int32_t p : parameters) put_word(e, p);
  return e;
}
