// A terminal stand-in for the start probes: what it answers is in the input
// pipe before the probe starts; what the probe writes is read back from the
// output pipe.
#pragma once

#include <string>
#include <string_view>

namespace harness {

class FakeTerminal {
 public:
  explicit FakeTerminal(std::string_view answer);
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  int keyboard() const { return input_[0]; }
  int screen() const { return output_[1]; }
  // More of the answer, as a slow terminal sends it.
  void answer(std::string_view more) const;
  // Everything written to the screen; ends the screen's pipe.
  std::string written();

 private:
  int input_[2];
  int output_[2];
};

}  // namespace harness
