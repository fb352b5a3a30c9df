// The ways the program may end, checked after a fuzzed run: status 0 only
// right after "^C"; status 1 after the farewell line or the usage text (both
// end with the cursor turned on, CR LF and BEL), or when the keyboard ended,
// with nothing written after that. Any other ending (a guard's message, the
// graphics driver's error, another status) is a finding.
#pragma once

#include "platform/test_machine.h"

// A test machine that notes when the keyboard ended and what had been
// written by then.
class EndWatchingMachine : public platform::TestMachine {
 public:
  int poll_key() override;

  bool keyboard_ended = false;
  std::size_t written_when_ended = 0;
};

// Aborts with a description unless the run ended in one of the ways above.
void check_ending(const EndWatchingMachine& m, int status);
