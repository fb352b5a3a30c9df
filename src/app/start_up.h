// Process start, the command line and the one-time initialisation.
#pragma once

#include <string>
#include <string_view>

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
