// The key reader: one key at a time, without echo, by polling.
#pragma once

#include <cstdint>

// The code read by the latest successful key poll.
extern std::uint16_t last_key;
// Set by the one-time initialisation: from then on the code 3, or an interrupt
// recorded earlier, ends the program with "^C".
extern bool interrupt_key_active;

// Once the interrupt key has its effect: "^C" and the end with status 0 when
// `byte` is its code 3 or an interrupt was recorded.
void act_on_interrupt(int byte);

bool key_pending();
std::uint16_t wait_key();
void flush_keys();

void reset_keyboard_globals();
