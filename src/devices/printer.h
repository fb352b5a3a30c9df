// The program's side of the printer service: requests through software
// interrupts 0x95 and 0xAF, and the one byte the program writes to the
// standard printer device itself (the service stands outside the program;
// platform/printer is its stand-in).
#pragma once

#include <cstdint>

#include "devices/device_state.h"

void hardcopy_set_region(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom);
bool hardcopy_mode_query();
void hardcopy_request(std::int32_t code);
void hardcopy_finish();
void printer_put_char(std::uint16_t code);
void hardcopy_screen();
