// Process start, the command line and the one-time initialisation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum DotMode : std::int32_t { DOT_8 = 1, DOT_16 = 2, DOT_24 = 3, DOT_25 = 4, DOT_30 = 5 };

extern bool init_done;
extern DotMode dot_mode;
extern std::int32_t chart_scale;  // k, 1 to 3
extern std::int32_t half_row;     // 4k
extern std::string command_tail;

// Every global of the program back to zero, as at process start.
void reset_globals();
// Runs the program from its process start to its end; returns the exit status.
int run_program();

void one_time_initialisation();
void parse_command_line();
[[noreturn]] void usage_error();
std::string_view version_notice();
void draw_startup_chart();
