// Reading one drawing element: little-endian 16-bit words, n + 4, the
// long-form command header (class << 12) + (id << 5) + 31, n, then n / 2
// signed parameters. Only the bytes of the block are read, whatever it says.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/graphics/graphics_status.h"

namespace platform {

inline constexpr int MAX_PARAMETER_BYTES = 200;

enum class ElementKind {
  DISJOINT_POLYLINE,  // 4/2: pairs of points, one segment each
  RECTANGLE,          // 4/11: two opposite corners
  CIRCLE,             // 4/12: centre and radius
  LINE_COLOUR,        // 5/4
  INTERIOR_STYLE,     // 5/22: 0 hollow, 1 solid
  FILL_COLOUR,        // 5/23
  EDGE_WIDTH,         // 5/28: accepted, no effect
  ESCAPE,             // 6/1: accepted, no effect
};

struct Element {
  ElementKind kind = ElementKind::ESCAPE;
  int count = 0;  // parameters used in the array
  std::array<int, MAX_PARAMETER_BYTES / 2> parameters{};
};

struct DecodedElement {
  GraphicsStatus status = GraphicsStatus::OK;
  Element element;  // meaningful when status is OK
};

// Checks the block strictly (lengths, header, known element, parameter count
// and values) and returns its element, or the reason it is refused.
DecodedElement decode_element(std::span<const std::uint8_t> block);

}  // namespace platform
