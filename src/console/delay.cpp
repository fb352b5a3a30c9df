/*
 * Turns a count of units into a bounded sleep; until set_delay_unit has run the unit is 0 and
 * delay returns at once.
 */
#include "console/delay.h"

#include <algorithm>

#include "console/keyboard.h"
#include "console/number_syntax.h"
#include "platform/machine.h"

void set_delay_unit() {
  const auto text = platform::machine().environment("MDELAY");
  const auto value = text ? convert_number_clamped(*text) : std::nullopt;
  delay_unit = value.value_or(DEFAULT_DELAY_UNIT);
}

void delay(std::int32_t units) {
  constexpr std::int64_t longest = LONGEST_DELAY_SECONDS * platform::ITERATIONS_PER_SECOND;
  // The product is taken in 64 bits, since a huge MDELAY times 200 would overflow 32.
  const std::int64_t iterations = static_cast<std::int64_t>(units) * delay_unit;
  if (iterations <= 0) return;
  platform::machine().sleep_iterations(std::min(iterations, longest));
  act_on_interrupt(platform::NO_KEY);  // the interrupt key cuts a pause short
}
