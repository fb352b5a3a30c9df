// A whole print run as the user waits for it: twelve months drawn and each
// written as a page, at the default dot mode and at the largest.
#include <benchmark/benchmark.h>

#include "harness/page_files.h"
#include "harness/session.h"

namespace {

const char* const DOT_MODE_WORDS[] = {"", "8", "", "24", "25", "30"};

void print_twelve_months(benchmark::State& state) {
  const std::string tail = std::string(DOT_MODE_WORDS[state.range(0)]) + " 1956,3,1";
  harness::ScratchDirectory directory;
  for (auto _ : state) {
    platform::TestMachine m;
    harness::prepare(m, {.command_tail = tail, .script = harness::Script().type("\r\r\t\rC")});
    m.use_printer_service(directory.path());
    harness::run(m);
    state.PauseTiming();
    const auto pages = harness::page_files(directory.path());
    if (pages.size() != 12 || m.printer_bells != 0) state.SkipWithError("pages missing");
    for (const auto& page : pages) std::filesystem::remove(page);
    state.ResumeTiming();
  }
}
BENCHMARK(print_twelve_months)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
