/*
 * Both functions throw empty marker types, so destructors run as the stack unwinds.
 */
#include "core/program_flow.h"

void restart_to_top() {
  throw RestartToTop{};
}

void quit_program() {
  throw QuitProgram{};
}
