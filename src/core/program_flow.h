// The two ways out of a dialog: back to the title, or the farewell and the
// end. Both unwind to the top of the main loop, which acts on them.
#pragma once

struct RestartToTop {};
struct QuitProgram {};

[[noreturn]] void restart_to_top();
[[noreturn]] void quit_program();
