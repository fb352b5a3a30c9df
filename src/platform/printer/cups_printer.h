// Print runs as jobs on a CUPS queue, sent by a worker thread so that the
// screen and the keyboard go on at once. A run the queue does not take is
// written as page files instead, the bell rings, and a line for the user is
// told at the end of the program. At every end, by a signal too, the runs the
// queue has not taken by then are written as files by a thread kept for it.
// While a run's pages are made, the worker already asks the queue what its
// job needs before the document, so that the job is sent soon after the run.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/printer/print_run.h"
#include "platform/printer/queue_name.h"

namespace platform {

// How long one job may take, from connecting to the server to the end of
// sending its document.
inline constexpr std::chrono::milliseconds JOB_LIMIT{5000};
// How long the end of the program waits for the queue to take the runs given
// to it, all of them together.
inline constexpr std::chrono::milliseconds END_WAIT{3000};

// What becomes of a run that is not printed.
struct RunFallback {
  // Makes one page file; whether it was written. Called from other threads.
  std::function<bool(const RgbImage&)> write_page;
  // Rings the bell from another thread.
  std::function<void()> ring_bell;
  // Tells the user one line at the end of the program.
  std::function<void(const std::string&)> tell;
};

class CupsPrinter : public PageSink {
 public:
  CupsPrinter(QueueName queue, RunFallback fallback);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void run_begins() override;
  void take(PrintRun run) override;

  // The end of the program: waits up to END_WAIT for the queue to take the
  // runs, writes those left as files (with the bell), and tells a line for
  // each run that was not printed.
  void finish();

  // The end by a signal, from its handler on the program's thread: the runs
  // left are written as files at once, their lines told, no bell. Returns
  // when that is done, or after a bound. Async-signal-safe.
  static void end_now(void* printer);

 private:
  struct State;
  bool start();
  static void work(std::shared_ptr<State> state);
  static void rescue(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread worker_;
  std::thread rescuer_;
  bool start_failed_ = false;
};

}  // namespace platform
