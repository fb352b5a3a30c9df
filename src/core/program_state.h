// The program's state that every subsystem reads: the dot mode and the chart
// scale it gives, and whether the one-time initialisation has run.
#pragma once

#include <cstdint>

enum DotMode : std::int32_t { DOT_8 = 1, DOT_16 = 2, DOT_24 = 3, DOT_25 = 4, DOT_30 = 5 };

extern bool init_done;
extern DotMode dot_mode;
extern std::int32_t chart_scale;  // k, 1 to 3
extern std::int32_t half_row;     // 4k
