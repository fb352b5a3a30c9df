// A sink for a printer service's runs that keeps every run it is given, as a
// print queue does until it sends them.
#pragma once

#include <utility>
#include <vector>

#include "platform/printer/print_run.h"

namespace harness {

class KeptRuns : public platform::PageSink {
 public:
  void take(platform::PrintRun run) override { runs.push_back(std::move(run)); }
  std::vector<platform::PrintRun> runs;
};

}  // namespace harness
