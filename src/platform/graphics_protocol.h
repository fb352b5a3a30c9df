// The graphics driver's protocol, written by the program's side
// (devices/graphics) and read by the stand-in driver (platform/graphics):
// software interrupt 0x92 with a function code, and for the execute function
// one drawing element in the CGM binary encoding, little-endian 16-bit words:
// n + 4, the long-form header (class << 12) + (id << 5) + 31, n, then the
// n / 2 signed parameters.
#pragma once

#include <cstddef>

namespace graphics_protocol {

// Function codes as the interrupt receives them: the function number + 128.
inline constexpr int INITIALISE = 128;
inline constexpr int CLEAR = 132;
inline constexpr int EXECUTE = 143;

// The length word, the header and the parameter byte count.
inline constexpr std::size_t FIXED_BYTES = 6;
inline constexpr int MAX_PARAMETER_BYTES = 200;
inline constexpr std::size_t ELEMENT_MAX_BYTES = FIXED_BYTES + MAX_PARAMETER_BYTES;
inline constexpr int LONG_FORM = 31;

// An element's class and id.
struct ElementCode {
  int element_class;
  int id;
  constexpr bool operator==(const ElementCode&) const = default;
};

inline constexpr ElementCode DISJOINT_POLYLINE{4, 2};  // pairs of points, a segment each
inline constexpr ElementCode RECTANGLE{4, 11};         // two opposite corners
inline constexpr ElementCode CIRCLE{4, 12};            // centre and radius
inline constexpr ElementCode LINE_COLOUR{5, 4};
inline constexpr ElementCode INTERIOR_STYLE{5, 22};  // 0 hollow, 1 solid
inline constexpr ElementCode FILL_COLOUR{5, 23};
inline constexpr ElementCode EDGE_WIDTH{5, 28};  // sent with the colour; no effect
inline constexpr ElementCode ESCAPE{6, 1};       // 2, 2, v; no effect

constexpr int header_word(ElementCode code) {
  return (code.element_class << 12) + (code.id << 5) + LONG_FORM;
}

constexpr ElementCode code_of_header(int header) {
  return {header >> 12, (header >> 5) & 127};
}

}  // namespace graphics_protocol
