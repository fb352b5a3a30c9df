// The rhythm model: angle, value, chart ordinate and day state of a rhythm.
#pragma once

#include <array>
#include <cstdint>

enum RhythmState : std::int32_t { RHYTHM_MINUS = -1, RHYTHM_CAUTION = 0, RHYTHM_PLUS = 1 };

// Hundredths of a day since the birth date.
using RhythmTime = std::int64_t;

// Physical, Sensitive, Intellectual: rhythm r (1 to 3) is entry r - 1.
inline constexpr std::array<std::int32_t, 3> RHYTHM_PERIODS{23, 28, 33};

struct ModelState {
  // The states of the three rhythms for the day last passed to day_states.
  std::array<RhythmState, 3> rhythm_states{};
};
inline ModelState model_state;

inline std::array<RhythmState, 3>& rhythm_states = model_state.rhythm_states;

std::int32_t sine_milli(std::int32_t a);
std::int32_t rhythm_angle(RhythmTime t, std::int32_t period);
std::int32_t rhythm_value(RhythmTime t, std::int32_t period);
std::int32_t rhythm_y(RhythmTime t, std::int32_t period);
RhythmState rhythm_state(RhythmTime t, std::int32_t period);
void day_states(std::int32_t d);
