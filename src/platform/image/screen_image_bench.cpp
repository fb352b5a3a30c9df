// The screen image of one chart screen, composed and written as PNG, at the
// default dot mode and at the largest.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "harness/session.h"
#include "platform/image/png_file.h"
#include "platform/image/screen_image.h"

namespace {

const char* const DOT_MODE_WORDS[] = {"", "8", "", "24", "25", "30"};

// The chart of a month as a session leaves it on the screen, for dot mode 1 to 5.
const platform::TestMachine& chart_screen(std::int64_t dot_mode) {
  static std::map<std::int64_t, std::unique_ptr<harness::Result>> sessions;
  auto& session = sessions[dot_mode];
  if (!session) {
    session =
        harness::run_session({.command_tail = std::string(DOT_MODE_WORDS[dot_mode]) + " 1956,3,1",
                              .script = harness::Script().type("\r\r")});
  }
  return session->machine;
}

void compose_chart_screen(benchmark::State& state) {
  const platform::TestMachine& m = chart_screen(state.range(0));
  platform::ScreenImager imager;
  if (!imager.compose(m.screen, m.driver.plane(), platform::ImageStyle::SCREEN).ok()) {
    state.SkipWithError("no image");
    return;
  }
  for (auto _ : state) {
    platform::ImageResult r =
        imager.compose(m.screen, m.driver.plane(), platform::ImageStyle::SCREEN);
    benchmark::DoNotOptimize(r.image.pixels.data());
  }
}
BENCHMARK(compose_chart_screen)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

void write_chart_screen_png(benchmark::State& state) {
  const platform::TestMachine& m = chart_screen(state.range(0));
  const platform::ImageResult r =
      platform::ScreenImager().compose(m.screen, m.driver.plane(), platform::ImageStyle::SCREEN);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("tov-bench-" + std::to_string(::getpid()) + ".png"))
                               .string();
  for (auto _ : state) {
    if (platform::write_png(r.image, path)) {
      state.SkipWithError("cannot write");
      break;
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(write_chart_screen_png)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
