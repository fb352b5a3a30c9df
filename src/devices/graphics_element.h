// The drawing element passed to the graphics driver: little-endian words,
// n + 4, the CGM long-form header (class << 12) + (id << 5) + 31, n, then the
// n / 2 parameters.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

inline constexpr std::size_t GRAPHICS_ELEMENT_MAX_BYTES = 206;

struct GraphicsElement {
  std::array<std::uint8_t, GRAPHICS_ELEMENT_MAX_BYTES> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

GraphicsElement make_graphics_element(std::int32_t element_class, std::int32_t id,
                                      std::initializer_list<std::int32_t> parameters);
