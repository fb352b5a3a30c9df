// The drawing element passed to the graphics driver, built as its protocol
// lays it out.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/graphics_protocol.h"

struct GraphicsElement {
  std::array<std::uint8_t, graphics_protocol::ELEMENT_MAX_BYTES> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

GraphicsElement make_graphics_element(graphics_protocol::ElementCode code,
                                      std::initializer_list<std::int32_t> parameters);
