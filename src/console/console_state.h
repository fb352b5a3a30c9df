// The console's state: what its output, key reader, line editor and delay
// keep between calls.
#pragma once

#include <cstdint>

struct ConsoleState {
  // A text attribute (colour or reverse video) has been written and not yet
  // reset with ESC [0m.
  bool text_attribute_active = false;
  // The code read by the latest successful key poll.
  std::uint16_t last_key = 0;
  // Set by the one-time initialisation: from then on the code 3, or an
  // interrupt recorded earlier, ends the program with "^C".
  bool interrupt_key_active = false;
  // The latest input_text or input_number was ended by a lone ESC.
  bool input_cancelled = false;
  // Idle iterations per delay unit, from MDELAY.
  std::int32_t delay_unit = 0;
};
inline ConsoleState console_state;

inline bool& text_attribute_active = console_state.text_attribute_active;
inline std::uint16_t& last_key = console_state.last_key;
inline bool& interrupt_key_active = console_state.interrupt_key_active;
inline bool& input_cancelled = console_state.input_cancelled;
inline std::int32_t& delay_unit = console_state.delay_unit;
