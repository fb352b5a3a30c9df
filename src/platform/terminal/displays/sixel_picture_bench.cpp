// A sixel picture of the chart of a month at the default dot mode, the rows
// that hold its dots, in cells of the mode's own size and of xterm's 6 x 13.
#include <benchmark/benchmark.h>

#include <memory>

#include "harness/session.h"
#include "platform/terminal/displays/sixel_picture.h"

namespace {

void chart_sixel_picture(benchmark::State& state) {
  static const std::unique_ptr<harness::Result> session = harness::run_session(
      {.command_tail = "24 1956,3,1", .script = harness::Script().type("\r\r")});
  const platform::TestMachine& m = session->machine;
  const platform::PixelSize pixels{static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(1))};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = platform::sixel_picture(
        m.driver.plane(), platform::dot_geometry(m.dot_mode), pixels, 1, 16, {0, 0, 0});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(chart_sixel_picture)->Args({8, 16})->Args({6, 13})->Unit(benchmark::kMicrosecond);

}  // namespace
