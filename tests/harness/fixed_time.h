// A fixed clock for the real program, by preloading libfaketime directly,
// with one shared-memory pair of the test process for all the programs it
// starts. The faketime command is not used: it keeps a semaphore named after
// its process id in /dev/shm, a run killed with its terminal leaves it behind,
// and a later faketime that gets the same process id then refuses to start;
// the library alone does the same with its own pair.
#pragma once

#include <string>

namespace harness {

// Whether libfaketime is installed.
bool fixed_time_available();

// Shell assignments, to put before a command, that run it with the clock
// starting at `moment` ("@2026-03-15 12:00:00"); they also let a sanitizer
// build accept the preloaded library.
std::string fixed_time(const std::string& moment);

}  // namespace harness
