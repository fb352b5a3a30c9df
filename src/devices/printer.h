// Requests to the printer service (software interrupts 0x95 and 0xAF) and the
// one byte the program writes to the standard printer device itself.
#pragma once

#include <array>
#include <cstdint>

#include "platform/printer_protocol.h"

// The request block handed to interrupt 0x95, as the protocol lays it out.
struct HardcopyRequest {
  std::array<std::uint8_t, printer_protocol::REQUEST_BYTES> bytes{};
};

extern HardcopyRequest hardcopy_block;
// A region is stored for the next hard copy only.
extern bool region_set;

void hardcopy_set_region(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom);
bool hardcopy_mode_query();
void hardcopy_request(std::int32_t code);
void hardcopy_finish();
void printer_put_char(std::uint16_t code);
void hardcopy_screen();

void reset_printer_globals();
