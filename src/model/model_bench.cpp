// One month's work of the model: the three curves of a chart and the day
// states of 31 days.
#include <benchmark/benchmark.h>

#include "core/program_state.h"
#include "model/calendar.h"
#include "model/date_state.h"
#include "model/rhythm.h"

namespace {

void month_of_work(benchmark::State& state) {
  chart_scale = 3;
  birth_day_number = day_number({1956, 3, 1});
  chart_first_day_number = day_number({2026, 12, 1});
  const RhythmTime start = 100 * (chart_first_day_number - birth_day_number);
  for (auto _ : state) {
    for (std::int32_t period : RHYTHM_PERIODS) {
      for (RhythmTime i = 0; i < 155; ++i)
        benchmark::DoNotOptimize(rhythm_y(start + 20 * i, period));
    }
    for (std::int32_t d = 1; d <= 31; ++d) {
      day_states(d);
      benchmark::DoNotOptimize(rhythm_states.data());
    }
  }
}
BENCHMARK(month_of_work);

}  // namespace
