// The keyboard terminal's modes and the signals that end or stop the program:
// raw keyboard mode, and every end, by a signal too, leaving the terminal as
// it was found (its modes, normal attributes, the cursor shown), within a
// second even when the terminal takes no output.
#pragma once

#include <signal.h>

#include <string_view>

namespace platform::terminal_modes {

// Writes all the bytes to `fd`, unless it fails; safe in a signal handler.
// False when no one reads `fd` any more (a pipe whose reader has gone, where
// SIGPIPE is ignored and so does not end the program).
bool write_all(int fd, std::string_view bytes);

// Raw mode on a keyboard terminal: no echo, not canonical, Ctrl-C as byte 3,
// the suspend key (Ctrl-Z) stopping the program as SIGTSTP does.
// False when `fd` is no terminal.
bool enter_raw_mode(int fd);

// What to write to standard output when the program ends or is stopped; kept
// for the signal handlers, so it is copied under held signals.
void set_farewell(std::string_view bytes);

// How many replies ESC [ parameters `final_byte` (cursor-position reports by
// default) the terminal still owes, the last of them to the latest query: an
// end waits for them (within its second, and until 3 seconds after the
// query) so that they do not reach the shell as typed keys.
void owe_replies(int count, char final_byte = 'R');
// How long an end waits for the owed replies.
inline constexpr int END_REPLY_WAIT_MS = 1000;
// A reply not come this long after its query is not coming: an end no longer
// waits for it, nor the keyboard for the rest of one begun.
inline constexpr int OWED_REPLY_MS = 3000;

// Puts the terminal back: the rest of a frame being written, the farewell
// bytes, the owed replies swallowed, then the saved modes. Only the first call
// acts, holding off the ending signals meanwhile; safe in a signal handler.
void restore();

// Every signal whose default action ends the program, other than SIGINT and
// SIGXFSZ, restores the terminal and then ends it by that action; SIGINT is
// only recorded. SIGTSTP gives the terminal back before the program stops;
// SIGCONT takes raw mode again. With `watch_resize`, SIGWINCH is recorded,
// delivered only in wait_for_input. SIGXFSZ is ignored: a write beyond the
// file-size limit fails instead.
void install_signal_handlers(bool watch_resize);

// Work for an ending signal from outside, once the terminal is given back
// and before the signal ends the program: `work(context)`, which must be
// async-signal-safe. Null for none.
void at_signal_end(void (*work)(void*), void* context);

// From now on SIGINT ends the program like SIGTERM.
void end_on_interrupt();

// Whether a SIGINT was recorded; clears the record.
bool take_interrupt();
// Whether the terminal was resized since the last call.
bool take_resize();
// Whether the program was continued after a stop since the last call: others
// have used the terminal meanwhile.
bool take_continued();

// Blocks until `fd` has input or a signal (a resize among them) arrives.
void wait_for_input(int fd);

// Writes a frame to standard output, waiting as long as the terminal takes
// to read it; an ending signal meanwhile ends the program, after the restore
// has written what it can of the frame's rest. Nothing stops the program in
// the middle of a frame. False, as write_all, when no one reads it any more.
bool write_frame(std::string_view frame);

// Holds off the ending and stopping signals for its lifetime, so that a frame
// is written whole and the terminal is never left in the middle of an escape
// sequence.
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
