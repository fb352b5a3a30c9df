// One print job on a CUPS queue, through libcups: the queue's default paper
// size, the document made for it, the job created and the document sent,
// each step bounded in time. The first steps, up to the paper size, may be
// taken beforehand, while the run's pages are still being made. libcups is
// never let prompt for a password, and leaves SIGPIPE as the program has it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/printer/pdf_pages.h"
#include "platform/printer/print_module.h"
#include "platform/printer/queue_name.h"

namespace platform {

// The document's bytes for a sheet of this size, or nothing.
using DocumentMaker = std::function<std::optional<std::string>(PaperSize)>;

// Asks the server lp would use for the queue and its paper size, kept for
// the next job to the queue. Gives up after `limit`; the next job then fails
// with the reason.
void prepare_pdf_job(const QueueName& queue, std::chrono::milliseconds limit);

// Sends one job of one PDF document to the queue on the server lp would use.
// With `prepared`, what was last prepared for the queue is used, a failure
// returned at once; without, it is dropped as being for an earlier run.
// Nothing when the server answered the document with success and the job
// neither aborted nor canceled, else why not. `delivered`, when given, is set
// once the whole document has gone out. Gives up after `limit`.
std::optional<JobFailure> print_pdf_job(const QueueName& queue, const std::string& title,
                                        const DocumentMaker& document,
                                        std::chrono::milliseconds limit, bool prepared,
                                        std::atomic<bool>* delivered = nullptr);

}  // namespace platform
