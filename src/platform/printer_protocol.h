// The printer service's protocol, written by the program's side
// (devices/printer) and read by the stand-in service (platform/printer):
// software interrupt 0xAF for the mode query, software interrupt 0x95 with a
// function, two further values and the request block, and the byte that ends
// every copy on the standard printer device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace printer_protocol {

// Interrupt 0xAF: answered 0 when the printer has the mode.
inline constexpr int QUERY_MODE = 0xF0;

// Interrupt 0x95: function 1 hands over the request block, function 2 makes
// the copy it asks for. The two further values go with every call.
inline constexpr int REQUEST = 1;
inline constexpr int FINISH = 2;
inline constexpr int FURTHER_VALUE_1 = 0;
inline constexpr int FURTHER_VALUE_2 = 1;

// The request block, little-endian: the request code, the constant 1, then
// the region's left, top, right and bottom as 16-bit words.
inline constexpr std::size_t REQUEST_BYTES = 10;
inline constexpr std::size_t CODE_AT = 0;
inline constexpr std::size_t CONSTANT_AT = 1;
inline constexpr std::uint8_t CONSTANT = 1;
inline constexpr std::size_t LEFT_AT = 2;
inline constexpr std::size_t TOP_AT = 4;
inline constexpr std::size_t RIGHT_AT = 6;
inline constexpr std::size_t BOTTOM_AT = 8;

// The request codes, for a printer that has the mode and for one that has
// not; the region bit is clear when no region is set.
inline constexpr int CODE_WITH_MODE = 162;
inline constexpr int CODE_WITHOUT_MODE = 163;
inline constexpr int REGION_BIT = 0x80;

// The byte written to the printer device after every copy: a CR.
inline constexpr std::uint8_t END_OF_COPY = 13;

}  // namespace printer_protocol
