// The line editor for typed entries.
#pragma once

#include <cstdint>
#include <string>

#include "console/console_state.h"

// Reads a line of at most max_bytes bytes, echoed at the cursor.
std::string input_text(std::int32_t max_bytes);
// input_text with 79, then the number syntax; 0 when empty, not a number or cancelled.
std::int32_t input_number();
