// Process start, the command line and the one-time initialisation.
#pragma once

#include <string_view>

#include "app/app_state.h"

// Every subsystem's state back to its fresh value, as at process start.
void reset_globals();
// Runs the program from its process start to its end; returns the exit status.
int run_program();

void one_time_initialisation();
void parse_command_line();
[[noreturn]] void usage_error();
std::string_view version_notice();
void draw_startup_chart();
