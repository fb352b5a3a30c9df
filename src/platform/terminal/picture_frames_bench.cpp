// The frames of a session's first screens in each display: the title, the
// chart of a month after it and the next explanation page after that, at the
// default dot mode and at 30 dots, on cells of 8 x 16 pixels, on a dark
// terminal and on a light one (painted). The time is that
// of the chart's frame, its picture built; the counters are the bytes of each
// frame on the wire.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "harness/session.h"
#include "platform/terminal/terminal_renderer.h"

namespace {

// The machine as a session leaves it after these keys.
const platform::TestMachine& screen_after(const std::string& command_tail, const char* keys) {
  static std::map<std::string, std::unique_ptr<harness::Result>> sessions;
  auto& session = sessions[command_tail + "|" + keys];
  if (!session) {
    session = harness::run_session(
        {.command_tail = command_tail, .script = harness::Script().type(keys)});
  }
  return session->machine;
}

platform::DisplayMode display_of(int kind, bool painted) {
  platform::DisplayMode display{.kind = static_cast<platform::PictureKind>(kind),
                                .painted = painted};
  if (display.kind == platform::PictureKind::SIXEL) display.cell = platform::PixelSize{8, 16};
  return display;
}

// One frame of the machine's screen and plane; its bytes.
std::size_t frame_bytes(platform::TerminalRenderer& renderer, const platform::TestMachine& m) {
  renderer.set_cell_geometry(platform::dot_geometry(m.dot_mode));
  std::string out;
  renderer.frame(m.screen, m.driver.plane(), false, out);
  return out.size();
}

void picture_frames(benchmark::State& state) {
  const std::string tail = state.range(1) == 30 ? "30 1956,3,1" : "1956,3,1";
  const platform::TestMachine& title = screen_after(tail, "");
  const platform::TestMachine& chart = screen_after(tail, "\r\r");
  const platform::TestMachine& page = screen_after(tail, "\r\r\x1c");
  const platform::TestMachine& next = screen_after(tail, "\r\r\x1c ");
  platform::GlyphTable glyphs(platform::AmbiguousWidth::NARROW);
  platform::TerminalRenderer renderer(glyphs);
  renderer.set_display_mode(display_of(static_cast<int>(state.range(0)), state.range(2) != 0));
  std::size_t bytes[4] = {};
  for (auto _ : state) {
    state.PauseTiming();
    renderer.repaint(25, 80);
    bytes[0] = frame_bytes(renderer, title);
    state.ResumeTiming();
    bytes[1] = frame_bytes(renderer, chart);
    state.PauseTiming();
    bytes[2] = frame_bytes(renderer, page);
    bytes[3] = frame_bytes(renderer, next);
    state.ResumeTiming();
  }
  state.counters["title"] = static_cast<double>(bytes[0]);
  state.counters["chart"] = static_cast<double>(bytes[1]);
  state.counters["page"] = static_cast<double>(bytes[2]);
  state.counters["next_month"] = static_cast<double>(bytes[3]);
}
BENCHMARK(picture_frames)
    ->ArgNames({"display", "dots", "painted"})
    ->ArgsProduct({{0, 1, 2}, {16, 30}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
