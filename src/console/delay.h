// The delay: a number of units, each the delay unit's number of idle iterations.
#pragma once

#include <cstdint>

inline constexpr std::int32_t DEFAULT_DELAY_UNIT = 532;

// Idle iterations per delay unit, from MDELAY.
extern std::int32_t delay_unit;

// Sets the delay unit from the environment: MDELAY when it is a number.
void set_delay_unit();
void delay(std::int32_t units);

void reset_delay_globals();
