/*
 * Turns one block of little-endian 16-bit words into a typed drawing element, or into a status
 * saying why it was refused. The block holds a length, a header, a parameter byte count and then
 * the parameters. decode_element checks the framing first, then looks the code up in RULES, then
 * checks the parameter count and last the values, so each step can rely on the ones before it.
 * Nothing is kept between calls.
 */
#include "platform/graphics/element_decoder.h"

#include <cstddef>

namespace platform {
namespace {

namespace protocol = graphics_protocol;

constexpr int MAX_COLOUR = 15;

// The elements the driver knows and the parameters each takes: exactly that
// many, or for a repeated form any positive multiple of it.
struct ElementRule {
  protocol::ElementCode code;
  ElementKind kind;
  int parameters;
  bool repeated;
};

constexpr ElementRule RULES[] = {
    {protocol::DISJOINT_POLYLINE, ElementKind::DISJOINT_POLYLINE, 4, true},
    {protocol::RECTANGLE, ElementKind::RECTANGLE, 4, false},
    {protocol::CIRCLE, ElementKind::CIRCLE, 3, false},
    {protocol::LINE_COLOUR, ElementKind::LINE_COLOUR, 1, false},
    {protocol::INTERIOR_STYLE, ElementKind::INTERIOR_STYLE, 1, false},
    {protocol::FILL_COLOUR, ElementKind::FILL_COLOUR, 1, false},
    {protocol::EDGE_WIDTH, ElementKind::EDGE_WIDTH, 1, false},
    {protocol::ESCAPE, ElementKind::ESCAPE, 3, false},
};

// Word i of the block, unsigned; the caller has checked that it lies inside.
int word_at(std::span<const std::uint8_t> block, std::size_t i) {
  return block[2 * i] | block[2 * i + 1] << 8;
}

int signed_word_at(std::span<const std::uint8_t> block, std::size_t i) {
  const int w = word_at(block, i);
  // Two's complement by hand: 0xFFFF is 65535 - 65536 = -1.
  return w >= 0x8000 ? w - 0x10000 : w;
}

const ElementRule* find_rule(protocol::ElementCode code) {
  for (const ElementRule& rule : RULES) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

bool count_fits(const ElementRule& rule, int count) {
  // The lower bound refuses zero, itself a multiple: in fours, 8 fits but 0 and 6 do not.
  if (rule.repeated) return count >= rule.parameters && count % rule.parameters == 0;
  return count == rule.parameters;
}

bool is_colour(int value) {
  return value >= 0 && value <= MAX_COLOUR;
}

// Reads parameters by fixed index, so count_fits must have passed first.
bool values_fit(const Element& e) {
  switch (e.kind) {
    case ElementKind::LINE_COLOUR:
    case ElementKind::FILL_COLOUR:
      return is_colour(e.parameters[0]);
    case ElementKind::INTERIOR_STYLE:
      return e.parameters[0] == 0 || e.parameters[0] == 1;
    case ElementKind::CIRCLE:
      return e.parameters[2] >= 0;
    default:
      return true;
  }
}

}  // namespace

DecodedElement decode_element(std::span<const std::uint8_t> block) {
  if (block.size() < protocol::FIXED_BYTES) return {GraphicsStatus::BAD_LENGTH, {}};
  const int length = word_at(block, 0);
  const int header = word_at(block, 1);
  const int n = word_at(block, 2);
  // The length word leaves itself out but covers the header and count words, hence n + 4. Four
  // parameters give n = 8, length 12 and a block of at least 14 bytes; bytes beyond that are
  // ignored.
  if (n > protocol::MAX_PARAMETER_BYTES || n % 2 != 0 || length != n + 4 ||
      static_cast<std::size_t>(length) + 2 > block.size()) {
    return {GraphicsStatus::BAD_LENGTH, {}};
  }
  if ((header & protocol::LONG_FORM) != protocol::LONG_FORM)
    return {GraphicsStatus::BAD_HEADER, {}};
  const ElementRule* rule = find_rule(protocol::code_of_header(header));
  if (rule == nullptr) return {GraphicsStatus::UNKNOWN_ELEMENT, {}};

  DecodedElement decoded;
  Element& e = decoded.element;
  e.kind = rule->kind;
  e.count = n / 2;
  if (!count_fits(*rule, e.count)) return {GraphicsStatus::BAD_PARAMETER_COUNT, {}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(e.count); ++i) {
    e.parameters[i] = signed_word_at(block, protocol::FIXED_BYTES / 2 + i);
  }
  if (!values_fit(e)) return {GraphicsStatus::BAD_PARAMETER, {}};
  return decoded;
}

}  // namespace platform
