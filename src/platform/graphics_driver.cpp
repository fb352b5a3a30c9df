#include "platform/graphics_driver.h"

namespace platform {

void GraphicsDriver::set_dot_mode(int) {}

int GraphicsDriver::call(int, std::span<const std::uint8_t>) { return 0; }

}  // namespace platform
