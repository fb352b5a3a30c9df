#include "devices/graphics.h"

#include "console/fatal_error.h"
#include "devices/graphics_element.h"
#include "platform/machine.h"

bool gfx_ready = false;

namespace {

constexpr int FUNCTION_INITIALISE = 0;
constexpr int FUNCTION_CLEAR = 4;
constexpr int FUNCTION_EXECUTE = 15;

void call_driver(int function, std::span<const std::uint8_t> element = {}) {
  if (platform::machine().graphics_interrupt(function + 128, element) != 0) {
    fatal_error("GDS.SYSでエラーが発生。");
  }
}

void require_ready() {
  if (!gfx_ready) fatal_error("｢グラフ初期化｣が行われていません。");
}

void execute(std::int32_t element_class, std::int32_t id,
             std::initializer_list<std::int32_t> parameters) {
  require_ready();
  call_driver(FUNCTION_EXECUTE, make_graphics_element(element_class, id, parameters).view());
}

}  // namespace

void gfx_init() {
  call_driver(FUNCTION_INITIALISE);
  gfx_ready = true;
  gfx_colour(7);
  execute(5, 22, {0});  // INTERIOR STYLE hollow
}

void gfx_clear() {
  require_ready();
  call_driver(FUNCTION_CLEAR);
}

void gfx_colour(std::int32_t colour) {
  execute(5, 4, {colour});   // LINE COLOUR
  execute(5, 23, {colour});  // FILL COLOUR
  execute(5, 28, {colour});
}

void gfx_escape(std::int32_t value) {
  execute(6, 1, {2, 2, value});
}

void gfx_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  execute(4, 2, {x1, y1, x2, y2});  // DISJOINT POLYLINE
}

void gfx_box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  execute(4, 11, {x1, y1, x2, y2});  // RECTANGLE
}

void gfx_circle(std::int32_t x, std::int32_t y, std::int32_t r) {
  execute(4, 12, {x, y, r});  // CIRCLE
}

void reset_graphics_globals() {
  gfx_ready = false;
}
