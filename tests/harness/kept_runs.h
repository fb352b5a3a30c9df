// A sink for a printer service's runs that keeps every run it is given, as a
// print queue does until it sends them, and notes when each run began.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/printer/print_run.h"

namespace harness {

class KeptRuns : public platform::PageSink {
 public:
  void run_begins() override { begun_after.push_back(runs.size()); }
  void take(platform::PrintRun run) override { runs.push_back(std::move(run)); }
  std::vector<platform::PrintRun> runs;
  // For each run begun, how many runs had been taken by then.
  std::vector<std::size_t> begun_after;
};

}  // namespace harness
