// The fifteen pieces of advice and the rule that picks one from a day's states.
#pragma once

#include <cstdint>

// The advice number, 1 to 15, for the current rhythm_states.
std::int32_t select_advice();
// Writes the two lines of advice p into the diagnosis box and parks the cursor.
void show_advice(std::int32_t p);
