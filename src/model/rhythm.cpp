#include "model/rhythm.h"

std::array<RhythmState, 3> rhythm_states{};

std::int32_t sine_milli(std::int32_t) { return 0; }
std::int32_t rhythm_angle(RhythmTime, std::int32_t) { return 0; }
std::int32_t rhythm_value(RhythmTime, std::int32_t) { return 0; }
std::int32_t rhythm_y(RhythmTime, std::int32_t) { return 0; }
RhythmState rhythm_state(RhythmTime, std::int32_t) { return RHYTHM_CAUTION; }
void day_states(std::int32_t) {}
