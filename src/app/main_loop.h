// The top level: title, dialogs, chart and the keys of the chart screen.
#pragma once

// Thrown by restart_to_top; caught only at the top of main_loop.
struct RestartToTop {};

[[noreturn]] void main_loop();
[[noreturn]] void restart_to_top();
[[noreturn]] void quit_program();
