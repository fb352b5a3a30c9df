// The stand-in for the resident graphics driver behind software interrupt 0x92.
#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics_plane.h"

namespace platform {

class GraphicsDriver {
 public:
  // Sets the plane for a dot mode (1 to 5).
  void set_dot_mode(int dot_mode);
  // One call: function code (function + 128) and for function 15 the element.
  // Returns the status, 0 on success.
  int call(int function_code, std::span<const std::uint8_t> element);
  // What has been drawn: 80 x 25 cells of the dot mode's geometry.
  const GraphicsPlane& plane() const { return plane_; }

 private:
  GraphicsPlane plane_;
};

}  // namespace platform
