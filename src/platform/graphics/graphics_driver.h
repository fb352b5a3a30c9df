// The stand-in for the resident graphics driver behind software interrupt 0x92.
#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/element_decoder.h"
#include "platform/graphics/graphics_plane.h"
#include "platform/graphics/graphics_status.h"
#include "platform/graphics_protocol.h"

namespace platform {

class GraphicsDriver {
 public:
  // Sets the plane for a dot mode (1 to 5), blank.
  void set_dot_mode(int dot_mode);
  // One call: a function code of the protocol, and for EXECUTE the element.
  // Returns the status (a GraphicsStatus), 0 on success.
  int call(int function_code, std::span<const std::uint8_t> element);
  // What has been drawn: 80 x 25 cells of the dot mode's geometry.
  const GraphicsPlane& plane() const { return plane_; }

 private:
  GraphicsStatus dispatch(int function_code, std::span<const std::uint8_t> element);
  void initialise();
  void execute(const Element& e);

  GraphicsPlane plane_;
  bool initialised_ = false;
  std::uint8_t line_colour_ = 7;
  std::uint8_t fill_colour_ = 7;
  bool solid_interior_ = false;
};

}  // namespace platform
