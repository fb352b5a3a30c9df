// The key reader: one key at a time, without echo, by polling.
#pragma once

#include <cstdint>

#include "console/console_state.h"

// Once the interrupt key has its effect: "^C" and the end with status 0 when
// `byte` is its code 3 or an interrupt was recorded.
void act_on_interrupt(int byte);

bool key_pending();
std::uint16_t wait_key();
void flush_keys();
