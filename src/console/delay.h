// The delay: a number of units, each the delay unit's number of idle iterations.
#pragma once

#include <cstdint>

#include "console/console_state.h"

inline constexpr std::int32_t DEFAULT_DELAY_UNIT = 532;
// The longest pause, whatever MDELAY says: a huge value must not make the
// program deaf for an hour.
inline constexpr std::int64_t LONGEST_DELAY_SECONDS = 5;

// Sets the delay unit from the environment: MDELAY when it is a number, one
// beyond the 32-bit range held at the range's end (a huge one gives the
// longest pause, a hugely negative one none).
void set_delay_unit();
// Waits units x delay unit iterations, at most LONGEST_DELAY_SECONDS; the
// interrupt key ends the pause and the program at once.
void delay(std::int32_t units);
