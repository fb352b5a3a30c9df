// The module that sends print runs to CUPS queues. libcups comes with it,
// loaded only when the first run for a queue begins, so that the program
// starts without it.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/kept_page.h"
#include "platform/printer/queue_name.h"

namespace platform {

// One run for the module to send as one job; to prepare it, only the queue
// and the limit are read.
struct PrintJob {
  const QueueName* queue = nullptr;
  const std::string* title = nullptr;
  const std::vector<KeptPage>* pages = nullptr;
  std::chrono::milliseconds limit{};
  bool prepared = false;  // what was last prepared for the queue is for this run
  // Set, when given, once the whole document has gone to the server: from
  // then on the server may print the run, answered or not.
  std::atomic<bool>* delivered = nullptr;
};

// Why a job was not printed. Where the whole document went out and no answer
// came, the server may have printed it all the same.
struct JobFailure {
  std::string reason;
  bool maybe_printed = false;
};

// The module's file, and its entry points: one sends the job and leaves in
// `failure` why it was not taken, if it was not; the other takes the job's
// first steps beforehand, while its pages are being made.
inline constexpr const char* PRINT_MODULE_FILE = "tov-cups.so";
inline constexpr const char* PRINT_MODULE_ENTRY = "tov_print_job";
inline constexpr const char* PREPARE_MODULE_ENTRY = "tov_prepare_job";
using PrintJobEntry = void (*)(const PrintJob* job, std::optional<JobFailure>* failure);
using PrepareJobEntry = void (*)(const PrintJob* job);

// Sends the run as one job through the module, loaded the first time, with
// what was last prepared for the queue when `prepared`. Nothing when the
// server confirmed the document, else why the job was not printed or the
// module not loaded.
std::optional<JobFailure> print_through_module(const QueueName& queue, const std::string& title,
                                               const std::vector<KeptPage>& pages,
                                               std::chrono::milliseconds limit, bool prepared,
                                               std::atomic<bool>* delivered);

// Asks the queue, through the module loaded the first time, what the next
// job to it needs before its document; that job is then quicker, or fails at
// once with the reason this found.
void prepare_through_module(const QueueName& queue, std::chrono::milliseconds limit);

}  // namespace platform
