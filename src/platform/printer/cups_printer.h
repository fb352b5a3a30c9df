// Print runs as jobs on a CUPS queue, sent by a worker thread so that the
// screen and the keyboard go on at once. A run the queue does not take is
// written as page files instead, the bell rings, and a line for the user is
// kept for the end of the program.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer/print_run.h"
#include "platform/printer/queue_name.h"

namespace platform {

// How long one job may take, from connecting to the server to the end of
// sending its document.
inline constexpr std::chrono::milliseconds JOB_LIMIT{5000};

class CupsPrinter : public PageSink {
 public:
  // write_page makes one page file and tells whether it was written.
  CupsPrinter(QueueName queue, std::function<bool(const RgbImage&)> write_page,
              std::function<void()> ring_bell);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void take(PrintRun run) override;

  // Waits for the runs taken to be sent, or written as files, for a bounded
  // time: a run still unsent then is written as files here. Returns one line
  // for each run that was not printed.
  std::vector<std::string> finish();

 private:
  struct State;
  static void work(std::shared_ptr<State> state, QueueName queue, CupsPrinter* printer);
  // Writes a run that was not printed as page files; the bell, and its line.
  void fall_back(const PrintRun& run, const std::string& reason);

  QueueName queue_;
  std::function<bool(const RgbImage&)> write_page_;
  std::function<void()> ring_bell_;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace platform
