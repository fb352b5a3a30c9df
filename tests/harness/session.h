// Runs the whole program in-process on the test machine: a script of keys in,
// the screen, console bytes, graphics and printer calls and exit status out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/test_machine.h"

namespace harness {

// UTF-8 text as the program's CP932 bytes.
std::string sj(std::string_view utf8);

// Keys as a user types them.
class Script {
 public:
  // Each character of the text typed on its own, after a moment with nothing
  // pending (so every ESC in it is a lone ESC, followed by a quiet poll).
  // UTF-8 becomes CP932.
  Script& type(std::string_view utf8);
  // Bytes arriving together, with nothing pending before them only.
  Script& burst(std::string_view bytes);
  // Bytes already waiting, typed ahead of whatever reads them next.
  Script& ahead(std::string_view bytes);
  // A moment with no key pending.
  Script& pause();
  // An interrupt from outside (Ctrl-C or SIGINT).
  Script& interrupt();
  const std::vector<int>& keys() const { return keys_; }

 private:
  std::vector<int> keys_;
};

struct Setup {
  std::string command_tail{};  // UTF-8, converted like a terminal's arguments
  Script script{};
  platform::SystemDate date{2026, 12, 21, 2};
  std::vector<std::pair<std::string, std::string>> env{{"MDELAY", "0"}};
};

struct Result {
  int status = -1;
  platform::TestMachine machine;
  // Row r, columns a to b of the final screen, in UTF-8.
  std::string text(int row, int first, int last) const {
    return machine.screen.text(row, first, last);
  }
};

// Prepares a machine for a run: the caller may change it before run().
void prepare(platform::TestMachine& m, const Setup& setup);
// Prepares and installs a machine, with every global reset and the delay unit
// set, for a test that calls the program's operations directly.
void attach(platform::TestMachine& m, const Setup& setup);
// Attaches a machine and runs the program's one-time initialisation on its
// command line: the start-up chart is drawn.
void start_up(platform::TestMachine& m, const Setup& setup);
// Runs the program on a prepared machine; returns the exit status.
int run(platform::TestMachine& m);
// Both at once.
std::unique_ptr<Result> run_session(const Setup& setup);

}  // namespace harness
