/*
 * Turns a function code and a raw block into drawing on one plane. The public entry hands over to
 * a dispatcher, which insists on initialisation first, has the block decoded and runs the element
 * only when its status is OK. Attribute elements draw nothing: they change the colours and
 * interior style that later shapes read, so the order of calls decides how a shape looks.
 */
#include "platform/graphics/graphics_driver.h"

#include "platform/graphics/rasteriser.h"

namespace platform {

void GraphicsDriver::set_dot_mode(int dot_mode) {
  // Mode 2 gives 640 x 400: 80 cells of 8 dots by 25 of 16. The attributes and the initialised
  // state carry over a change of mode.
  const DotGeometry g = dot_geometry(dot_mode);
  plane_.resize(80 * g.cell_width, 25 * g.cell_height);
}

int GraphicsDriver::call(int function_code, std::span<const std::uint8_t> element) {
  return static_cast<int>(dispatch(function_code, element));
}

GraphicsStatus GraphicsDriver::dispatch(int function_code, std::span<const std::uint8_t> element) {
  if (function_code == graphics_protocol::INITIALISE) {
    initialise();
    return GraphicsStatus::OK;
  }
  // Tested ahead of the initialised state, so an unknown code gets the same answer before and
  // after initialisation.
  if (function_code != graphics_protocol::CLEAR && function_code != graphics_protocol::EXECUTE) {
    return GraphicsStatus::UNKNOWN_FUNCTION;
  }
  if (!initialised_) return GraphicsStatus::NOT_INITIALISED;
  if (function_code == graphics_protocol::CLEAR) {
    plane_.clear();
    return GraphicsStatus::OK;
  }
  const DecodedElement decoded = decode_element(element);
  if (decoded.status == GraphicsStatus::OK) execute(decoded.element);
  return decoded.status;
}

// A blank plane, white lines and outlines, hollow rectangles and circles.
void GraphicsDriver::initialise() {
  plane_.clear();
  initialised_ = true;
  line_colour_ = 7;
  fill_colour_ = 7;
  solid_interior_ = false;
}

// Lines take the line colour; rectangles and circles are filled areas and
// take the fill colour, for their outline too.
void GraphicsDriver::execute(const Element& e) {
  const auto& p = e.parameters;
  switch (e.kind) {
    case ElementKind::DISJOINT_POLYLINE:
      // Eight parameters give two segments, at i = 0 and i = 4; the bound keeps at(3) within the
      // parameters used.
      for (int i = 0; i + 3 < e.count; i += 4) {
        const auto at = [&p, i](int k) { return p[static_cast<std::size_t>(i + k)]; };
        draw_line(plane_, at(0), at(1), at(2), at(3), line_colour_);
      }
      break;
    case ElementKind::RECTANGLE:
      draw_rectangle(plane_, p[0], p[1], p[2], p[3], fill_colour_, solid_interior_);
      break;
    case ElementKind::CIRCLE:
      draw_circle(plane_, p[0], p[1], p[2], fill_colour_, solid_interior_);
      break;
    case ElementKind::LINE_COLOUR:
      line_colour_ = static_cast<std::uint8_t>(p[0]);
      break;
    case ElementKind::FILL_COLOUR:
      fill_colour_ = static_cast<std::uint8_t>(p[0]);
      break;
    case ElementKind::INTERIOR_STYLE:
      solid_interior_ = p[0] == 1;
      break;
    case ElementKind::EDGE_WIDTH:
    case ElementKind::ESCAPE:
      break;
  }
}

}  // namespace platform
