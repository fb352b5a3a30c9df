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
  // standard input, output and error and `env` ("NAME=value") added.
  PseudoTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Reads the output until it holds `text` at `from` or after; false after
  // `limit`.
  bool wait_for(std::string_view text, std::size_t from = 0,
                std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Reads what output is there, without waiting.
  void read_pending();
  // Bytes as the terminal sends them: keys, or answers to its requests.
  void send(std::string_view bytes) const;
  pid_t pid() const { return pid_; }
  // Waits for the program to end; its wait status.
  int wait_end();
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
  pid_t pid_ = -1;
  termios before_{};
};

// Whether two sets of terminal modes are the same.
bool same_modes(const termios& a, const termios& b);

}  // namespace harness
