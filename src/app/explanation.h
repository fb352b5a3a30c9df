// The explanation pages beside the caution-day box.
#pragma once

#include <cstdint>

// The number of the last explanation line shown; 0 at start.
extern std::uint16_t explanation_line;

void show_explanation_page();
