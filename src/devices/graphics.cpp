/*
 * Turns drawing operations into graphics driver calls and ends the program when the driver answers
 * with a nonzero status. gfx_init must succeed first, because it sets gfx_ready, which the other
 * operations check before they reach the driver. Drawing and attribute settings go through
 * execute, which sends one element per call, while initialising and clearing send a function code
 * alone.
 */
#include "devices/graphics.h"

#include "console/fatal_error.h"
#include "devices/graphics_element.h"
#include "platform/machine.h"

namespace {

namespace protocol = graphics_protocol;

void call_driver(int function_code, std::span<const std::uint8_t> element = {}) {
  if (platform::machine().graphics_interrupt(function_code, element) != 0) {
    fatal_error("GDS.SYSでエラーが発生。");
  }
}

void require_ready() {
  if (!gfx_ready) fatal_error("｢グラフ初期化｣が行われていません。");
}

void execute(protocol::ElementCode code, std::initializer_list<std::int32_t> parameters) {
  require_ready();
  call_driver(protocol::EXECUTE, make_graphics_element(code, parameters).view());
}

}  // namespace

void gfx_init() {
  call_driver(protocol::INITIALISE);
  // Must be set before the colour and interior style below, since execute ends the program while
  // it is false.
  gfx_ready = true;
  gfx_colour(7);
  execute(protocol::INTERIOR_STYLE, {0});  // hollow
}

void gfx_clear() {
  require_ready();
  call_driver(protocol::CLEAR);
}

void gfx_colour(std::int32_t colour) {
  execute(protocol::LINE_COLOUR, {colour});
  execute(protocol::FILL_COLOUR, {colour});
  execute(protocol::EDGE_WIDTH, {colour});
}

void gfx_escape(std::int32_t value) {
  execute(protocol::ESCAPE, {2, 2, value});
}

void gfx_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  execute(protocol::DISJOINT_POLYLINE, {x1, y1, x2, y2});
}

void gfx_box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  execute(protocol::RECTANGLE, {x1, y1, x2, y2});
}

void gfx_circle(std::int32_t x, std::int32_t y, std::int32_t r) {
  execute(protocol::CIRCLE, {x, y, r});
}
