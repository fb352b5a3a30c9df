// One print job on a CUPS queue, through libcups: the queue's default paper
// size, the document made for it, the job created and the document sent,
// each step bounded in time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer/pdf_pages.h"

namespace platform {

// A destination as lp's -d takes it: "NAME" or "NAME/INSTANCE". An empty name
// is the default destination, chosen as lp chooses it.
struct QueueName {
  std::string name;
  std::string instance;
};

// "default" names the default destination; anything else a queue.
QueueName parse_queue_name(std::string_view value);
// The destination for people: printer "NAME", printer "NAME/INSTANCE" or the
// default printer.
std::string describe(const QueueName& queue);

// The document's bytes for a sheet of this size, or nothing.
using DocumentMaker = std::function<std::optional<std::string>(PaperSize)>;

// Sends one job of one PDF document to the queue on the server lp would use.
// Nothing on success, else why the job was not taken. Gives up after `limit`.
std::optional<std::string> print_pdf_job(const QueueName& queue, const std::string& title,
                                         const DocumentMaker& document,
                                         std::chrono::milliseconds limit);

}  // namespace platform
