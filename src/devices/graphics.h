// The program's side of the graphics driver: each operation builds drawing
// elements and passes them through software interrupt 0x92 (the driver
// itself stands outside the program; platform/graphics is its stand-in).
#pragma once

#include <cstdint>

#include "devices/device_state.h"

void gfx_init();
void gfx_clear();
void gfx_colour(std::int32_t colour);
void gfx_escape(std::int32_t value);
void gfx_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void gfx_box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void gfx_circle(std::int32_t x, std::int32_t y, std::int32_t r);
