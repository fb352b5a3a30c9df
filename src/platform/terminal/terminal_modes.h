// The keyboard terminal's modes and the signals that end the program: raw
// keyboard mode, and every end, by a signal too, leaving the terminal as it
// was found (its modes, normal attributes, the cursor shown).
#pragma once

#include <signal.h>

#include <string_view>

namespace platform::terminal_modes {

// Writes all the bytes to `fd`, unless it fails; safe in a signal handler.
void write_all(int fd, std::string_view bytes);

// Raw mode on a keyboard terminal: no echo, not canonical, Ctrl-C as byte 3.
// False when `fd` is no terminal.
bool enter_raw_mode(int fd);

// What to write to standard output when the program ends; kept for the
// signal handlers, so it is copied under held signals.
void set_farewell(std::string_view bytes);

// Puts the terminal back: the farewell bytes, then the saved modes. Only the
// first call acts; safe in a signal handler.
void restore();

// SIGTERM, SIGHUP, SIGQUIT and the crash signals restore the terminal and end
// the program by their default action; SIGINT is only recorded. With
// `watch_resize`, SIGWINCH is recorded, delivered only in wait_for_input.
void install_signal_handlers(bool watch_resize);

// From now on SIGINT ends the program like SIGTERM.
void end_on_interrupt();

// Whether a SIGINT was recorded; clears the record.
bool take_interrupt();
// Whether the terminal was resized since the last call.
bool take_resize();

// Blocks until `fd` has input or a signal (a resize among them) arrives.
void wait_for_input(int fd);

// Holds off the ending signals for its lifetime, so that a frame is written
// whole and the terminal is never left in the middle of an escape sequence.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform::terminal_modes
