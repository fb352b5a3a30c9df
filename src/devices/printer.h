// Requests to the printer service (software interrupts 0x95 and 0xAF) and the
// one byte the program writes to the standard printer device itself.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::size_t HARDCOPY_REQUEST_BYTES = 10;

// The request block handed to interrupt 0x95, little-endian: the request code
// at 0, the constant 1 at 1, then the region's left, top, right and bottom as
// 16-bit words at 2, 4, 6 and 8.
struct HardcopyRequest {
  std::array<std::uint8_t, HARDCOPY_REQUEST_BYTES> bytes{};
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
