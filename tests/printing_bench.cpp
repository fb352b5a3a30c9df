// A whole print run as the user waits for it: twelve months drawn and each
// written as a page, at the default dot mode and at the largest; the same
// run kept for a print queue, which the user does not wait to be sent; and
// the PDF document of those twelve pages that the queue's worker makes, and
// one of them kept.
#include <benchmark/benchmark.h>

#include "harness/kept_runs.h"
#include "harness/page_files.h"
#include "harness/session.h"
#include "platform/printer/pdf_pages.h"
#include "platform/printer/print_run.h"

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

// The run of twelve months as the program makes it, kept for a queue.
platform::PrintRun twelve_pages(const std::string& tail, benchmark::State* state) {
  harness::KeptRuns sink;
  harness::ScratchDirectory directory;
  platform::TestMachine m;
  harness::prepare(m, {.command_tail = tail, .script = harness::Script().type("\r\r\t\rC")});
  m.use_printer_service(directory.path());
  m.printer_service()->send_runs_to(&sink);
  if (state != nullptr) state->ResumeTiming();
  harness::run(m);
  m.printer_service()->end_run();
  return sink.runs.empty() ? platform::PrintRun{} : std::move(sink.runs.back());
}

void print_twelve_months_for_a_queue(benchmark::State& state) {
  const std::string tail = std::string(DOT_MODE_WORDS[state.range(0)]) + " 1956,3,1";
  for (auto _ : state) {
    state.PauseTiming();
    const platform::PrintRun run = twelve_pages(tail, &state);
    if (run.pages.size() != 12) state.SkipWithError("pages missing");
  }
}
BENCHMARK(print_twelve_months_for_a_queue)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

void pdf_of_twelve_months(benchmark::State& state) {
  const platform::PrintRun run =
      twelve_pages(std::string(DOT_MODE_WORDS[state.range(0)]) + " 1956,3,1", nullptr);
  for (auto _ : state) {
    const auto pdf = platform::pdf_document(run.pages, platform::PAPER_A4);
    if (!pdf) state.SkipWithError("no document");
    benchmark::DoNotOptimize(pdf);
  }
}
BENCHMARK(pdf_of_twelve_months)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

// The page's dots as palette indices again, as the program composes them.
platform::IndexedImage indexed(const platform::KeptPage& page) {
  const platform::RgbImage dots = platform::page_image(page);
  platform::IndexedImage image = platform::IndexedImage::blank(dots.width, dots.height);
  for (int y = 0; y < dots.height; ++y) {
    for (int x = 0; x < dots.width; ++x) image.set(x, y, image.colour(dots.at(x, y)));
  }
  return image;
}

// One chart page kept for a queue: its palette cut and its dots compressed.
void keep_page_of_a_chart(benchmark::State& state) {
  const platform::PrintRun run =
      twelve_pages(std::string(DOT_MODE_WORDS[state.range(0)]) + " 1956,3,1", nullptr);
  const platform::IndexedImage page =
      run.pages.empty() ? platform::IndexedImage{} : indexed(run.pages[0]);
  for (auto _ : state) {
    const platform::KeptPage kept = platform::keep_page(page);
    if (kept.deflated.empty()) state.SkipWithError("not kept");
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(keep_page_of_a_chart)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
