// The state of process start, the main loop and the explanation pages.
#pragma once

#include <cstdint>
#include <string>

struct AppState {
  // The command tail, as the process received it.
  std::string command_tail;
  // The number of the last explanation line shown; 0 at start.
  std::uint16_t explanation_line = 0;
};
inline AppState app_state;

inline std::string& command_tail = app_state.command_tail;
inline std::uint16_t& explanation_line = app_state.explanation_line;
