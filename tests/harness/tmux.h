// The end-to-end tests' terminal emulator: a tmux server of its own (no
// status line, escape-time 0, the C.UTF-8 locale) with one window that runs a
// shell command; keys are typed into it and its screen is read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "harness/shell.h"

namespace harness {

class Tmux {
 public:
  // Runs `command` in a window `columns` x `rows`, in `directory` when given.
  explicit Tmux(const std::string& command, int columns = 80, int rows = 25,
                const std::filesystem::path& directory = {});
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // A tmux command to this server (the window is "-t t"); its output.
  std::string command(const std::string& arguments) const;
  // A key by tmux's name (Enter, Escape, Right, BSpace, C-c), or text as typed.
  void key(const std::string& name) const;
  void text(const std::string& text) const;
  // The visible rows, one per line; with `attributes`, their SGR too.
  std::string screen(bool attributes = false) const;
  void resize(int columns, int rows) const;

  // Whether the screen gets ready, or shows `text`, within `limit`.
  bool wait_until(const std::function<bool(const std::string& screen)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool wait_for(const std::string& text,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  std::filesystem::path server_;  // the socket and the configuration
};

}  // namespace harness
