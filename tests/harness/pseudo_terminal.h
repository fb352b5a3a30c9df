// A pseudo-terminal with a program on it, for what a terminal emulator does
// not let a test time: the test reads the program's output and types (or
// answers) as it pleases.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

class PseudoTerminal {
 public:
  // Runs `argv` in a session of its own, with the terminal (80 x 25) as its
  // standard input, output and error and `env` ("NAME=value") as its whole
  // environment.
  PseudoTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Reads the output until it holds `text` at `from` or after; false after
  // `limit` or when the program has ended without it.
  bool wait_for(std::string_view text, std::size_t from = 0,
                std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Reads the output until none has come for `quiet`; false when it still
  // comes after `limit`.
  bool wait_quiet(std::chrono::milliseconds quiet,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Reads what output comes within `time`, returning as soon as some came or
  // the program ended: the number of bytes read.
  std::size_t read_for(std::chrono::milliseconds time);
  // Reads what output is there, without waiting.
  void read_pending();
  // Bytes as the terminal sends them: keys, or answers to its requests.
  void send(std::string_view bytes) const;
  // Gives the terminal another size, as a window resized (in pixels too, as
  // a terminal tells the kernel, where given): the program gets SIGWINCH.
  void resize(int columns, int rows, int pixel_width = 0, int pixel_height = 0) const;
  pid_t pid() const { return pid_; }
  // Whether the program has ended (it is still to be waited for).
  bool ended() const;
  // Reads the output until the program ends; its wait status, or -1 when it
  // did not end within `limit` and was killed.
  int wait_end(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The terminal's modes now, and as they were before the program ran.
  termios modes() const;
  const termios& modes_before() const { return before_; }
  // What the terminal has received that no reader has taken yet (what the
  // next program on it would read as typed). Leaves the terminal raw.
  std::string unread_input() const;

  std::string output;

 private:
  int master_ = -1;
  int slave_ = -1;
  int process_ = -1;  // the program's pidfd: readable once it has ended
  pid_t pid_ = -1;
  termios before_{};
};

// Whether two sets of terminal modes are the same.
bool same_modes(const termios& a, const termios& b);

}  // namespace harness
