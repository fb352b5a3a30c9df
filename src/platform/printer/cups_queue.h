// One print job on a CUPS queue, through libcups: the queue's default paper
// size, the document made for it, the job created and the document sent,
// each step bounded in time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/printer/pdf_pages.h"
#include "platform/printer/queue_name.h"

namespace platform {

// The document's bytes for a sheet of this size, or nothing.
using DocumentMaker = std::function<std::optional<std::string>(PaperSize)>;

// Sends one job of one PDF document to the queue on the server lp would use.
// Nothing on success, else why the job was not taken. Gives up after `limit`.
std::optional<std::string> print_pdf_job(const QueueName& queue, const std::string& title,
                                         const DocumentMaker& document,
                                         std::chrono::milliseconds limit);

}  // namespace platform
