/*
 * Sizes the plane from the dot mode: mode 3 gives 960 by 600 dots.
 */
#include "platform/graphics_driver.h"

namespace platform {

void GraphicsDriver::set_dot_mode(int dot_mode) {
  const DotGeometry g = dot_geometry(dot_mode);
  plane_.resize(80 * g.cell_width, 25 * g.cell_height);
}

int GraphicsDriver::call(int, std::span<const std::uint8_t>) { return 0; }

}  // namespace platform
