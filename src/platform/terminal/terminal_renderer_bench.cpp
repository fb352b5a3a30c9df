// The terminal frames of a chart screen: drawn whole (the first frame, or
// after a resize) and as the difference from the chart of the month before.
#include <benchmark/benchmark.h>

#include <memory>

#include "harness/session.h"
#include "platform/terminal/terminal_renderer.h"

namespace {

// The chart of a month as a session leaves it; `next` moves on one month.
const platform::TestMachine& chart(bool next) {
  static std::unique_ptr<harness::Result> sessions[2];
  auto& session = sessions[next ? 1 : 0];
  if (!session) {
    session = harness::run_session(
        {.command_tail = "24 1956,3,1", .script = harness::Script().type(next ? "\r\r " : "\r\r")});
  }
  return session->machine;
}

void whole_chart_frame(benchmark::State& state) {
  const platform::TestMachine& m = chart(false);
  platform::GlyphTable glyphs(platform::AmbiguousWidth::NARROW);
  platform::TerminalRenderer renderer(glyphs);
  for (auto _ : state) {
    renderer.set_cell_geometry(platform::dot_geometry(m.dot_mode));  // the braille anew
    renderer.repaint(25, 80);
    std::string out;
    renderer.frame(m.screen, m.driver.plane(), false, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(whole_chart_frame)->Unit(benchmark::kMicrosecond);

void next_month_frame(benchmark::State& state) {
  const platform::TestMachine& before = chart(false);
  const platform::TestMachine& after = chart(true);
  platform::GlyphTable glyphs(platform::AmbiguousWidth::NARROW);
  platform::TerminalRenderer renderer(glyphs);
  renderer.set_cell_geometry(platform::dot_geometry(before.dot_mode));
  for (auto _ : state) {
    state.PauseTiming();
    renderer.repaint(25, 80);
    std::string out;
    renderer.frame(before.screen, before.driver.plane(), false, out);
    out.clear();
    state.ResumeTiming();
    renderer.set_cell_geometry(platform::dot_geometry(after.dot_mode));  // another plane
    renderer.frame(after.screen, after.driver.plane(), false, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(next_month_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
