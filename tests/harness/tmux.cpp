/*
 * Drives a tmux server of its own through shell commands. The constructor makes a temporary
 * directory for the configuration and the socket and starts session "t"; later calls go through
 * command(), which names that socket and so reaches this server alone. Waiting is done by
 * capturing the screen again and again.
 */
#include "harness/tmux.h"

#include <stdlib.h>

#include <fstream>
#include <thread>

namespace harness {

namespace fs = std::filesystem;

Tmux::Tmux(const std::string& command, int columns, int rows, const fs::path& directory) {
  // An array and not a literal, because mkdtemp() writes the final name over the X's.
  char name[] = "/tmp/tov-tmux-XXXXXX";
  if (::mkdtemp(name) != nullptr) server_ = name;
  // The temporary stream closes at the end of this statement, so the file is complete before tmux
  // reads it.
  std::ofstream(server_ / "tmux.conf") << "set -g status off\nset -g escape-time 0\n";
  std::string start = "-f " + quoted((server_ / "tmux.conf").string()) +
                      " new-session -d -s t -x " + std::to_string(columns) + " -y " +
                      std::to_string(rows);
  if (!directory.empty()) start += " -c " + quoted(directory.string());
  this->command(start + " " + quoted(command));
}

Tmux::~Tmux() {
  // The server goes first, while its socket still exists; the directory is removed after it.
  command("kill-server");
  std::error_code ignored;
  fs::remove_all(server_, ignored);
}

std::string Tmux::command(const std::string& arguments) const {
  return output_of("LC_ALL=C.UTF-8 tmux -u -S " + quoted((server_ / "socket").string()) + " " +
                   arguments + " 2>/dev/null");
}

void Tmux::key(const std::string& name) const {
  command("send-keys -t t " + quoted(name));
}

void Tmux::text(const std::string& text) const {
  // With -l the text is literal: "Enter" types five letters instead of pressing the key.
  command("send-keys -t t -l " + quoted(text));
}

std::string Tmux::screen(bool attributes) const {
  return command(std::string("capture-pane -p ") + (attributes ? "-e " : "") + "-t t");
}

void Tmux::resize(int columns, int rows) const {
  command("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

bool Tmux::wait_until(const std::function<bool(const std::string&)>& ready,
                      std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (ready(screen())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool Tmux::wait_for(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; }, limit);
}

}  // namespace harness
