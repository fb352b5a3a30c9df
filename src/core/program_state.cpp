/*
 * Defines the shared globals; the zero start value of dot_mode matches no DotMode enumerator.
 */
#include "core/program_state.h"

bool init_done = false;
DotMode dot_mode{};
std::int32_t chart_scale = 0;
std::int32_t half_row = 0;
