// The program's state that every subsystem reads: the dot mode and the chart
// scale it gives, and whether the one-time initialisation has run.
#pragma once

#include <cstdint>

enum DotMode : std::int32_t { DOT_8 = 1, DOT_16 = 2, DOT_24 = 3, DOT_25 = 4, DOT_30 = 5 };

// Each subsystem keeps its state in one record like this one, whose fresh
// value is the state at process start.
struct ProgramState {
  bool init_done = false;
  DotMode dot_mode{};
  std::int32_t chart_scale = 0;  // k, 1 to 3
  std::int32_t half_row = 0;     // 4k
};
inline ProgramState program_state;

// The members by the names the program gives them.
inline bool& init_done = program_state.init_done;
inline DotMode& dot_mode = program_state.dot_mode;
inline std::int32_t& chart_scale = program_state.chart_scale;
inline std::int32_t& half_row = program_state.half_row;
