// The module that sends print runs to CUPS queues. libcups comes with it,
// loaded only when the first run is sent to a queue, so that the program
// starts without it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/kept_page.h"
#include "platform/printer/queue_name.h"

namespace platform {

// One run for the module to send as one job.
struct PrintJob {
  const QueueName* queue = nullptr;
  const std::string* title = nullptr;
  const std::vector<KeptPage>* pages = nullptr;
  std::chrono::milliseconds limit{};
};

// The module's file, and its one entry point, which sends the job and leaves
// in `failure` why it was not taken, if it was not.
inline constexpr const char* PRINT_MODULE_FILE = "tov-cups.so";
inline constexpr const char* PRINT_MODULE_ENTRY = "tov_print_job";
using PrintJobEntry = void (*)(const PrintJob* job, std::optional<std::string>* failure);

// Sends the run as one job through the module, loaded the first time. Nothing
// on success, else why the job was not taken or the module not loaded.
std::optional<std::string> print_through_module(const QueueName& queue, const std::string& title,
                                                const std::vector<KeptPage>& pages,
                                                std::chrono::milliseconds limit);

}  // namespace platform
