// The kitty picture of the chart of a month: its PNG and the commands that
// carry it, at the default dot mode and at 30 dots.
#include <benchmark/benchmark.h>

#include <memory>

#include "harness/session.h"
#include "platform/terminal/displays/kitty_picture.h"

namespace {

void chart_kitty_picture(benchmark::State& state) {
  static std::unique_ptr<harness::Result> sessions[2];
  auto& session = sessions[state.range(0) == 30 ? 1 : 0];
  if (!session) {
    session =
        harness::run_session({.command_tail = state.range(0) == 30 ? "30 1956,3,1" : "1956,3,1",
                              .script = harness::Script().type("\r\r")});
  }
  const platform::GraphicsPlane& plane = session->machine.driver.plane();
  std::size_t png_bytes = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string png = platform::plane_png(plane);
    std::string out;
    platform::append_kitty_picture(out, png,
                                   {.id = 1, .columns = 80, .rows = 25, .source = std::nullopt});
    png_bytes = png.size();
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["png"] = static_cast<double>(png_bytes);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(chart_kitty_picture)->ArgName("dots")->Arg(16)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
