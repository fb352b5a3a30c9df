// Reading one drawing element as the graphics protocol lays it out. Only the
// bytes of the block are read, whatever it says.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/graphics/graphics_status.h"
#include "platform/graphics_protocol.h"

namespace platform {

enum class ElementKind {
  DISJOINT_POLYLINE,
  RECTANGLE,
  CIRCLE,
  LINE_COLOUR,
  INTERIOR_STYLE,
  FILL_COLOUR,
  EDGE_WIDTH,  // accepted, no effect
  ESCAPE,      // accepted, no effect
};

struct Element {
  ElementKind kind = ElementKind::ESCAPE;
  int count = 0;  // parameters used in the array
  std::array<int, graphics_protocol::MAX_PARAMETER_BYTES / 2> parameters{};
};

struct DecodedElement {
  GraphicsStatus status = GraphicsStatus::OK;
  Element element;  // meaningful when status is OK
};

// Checks the block strictly (lengths, header, known element, parameter count
// and values) and returns its element, or the reason it is refused.
DecodedElement decode_element(std::span<const std::uint8_t> block);

}  // namespace platform
