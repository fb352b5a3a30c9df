// The state of the graphics requests, the printer interface and the chart
// printing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/printer_protocol.h"

// The request block handed to interrupt 0x95, as the protocol lays it out.
struct HardcopyRequest {
  std::array<std::uint8_t, printer_protocol::REQUEST_BYTES> bytes{};
};

struct DeviceState {
  // gfx_init has succeeded.
  bool gfx_ready = false;
  HardcopyRequest hardcopy_block;
  // A region is stored for the next hard copy only.
  bool region_set = false;
  // The memo shown under the chart instead of the birthday line while printing.
  std::string print_memo;
};
inline DeviceState device_state;

inline bool& gfx_ready = device_state.gfx_ready;
inline HardcopyRequest& hardcopy_block = device_state.hardcopy_block;
inline bool& region_set = device_state.region_set;
inline std::string& print_memo = device_state.print_memo;
