#include "platform/printer/cups_queue.h"

#include <cups/cups.h>

#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for the server lasts before the deadline is checked.
constexpr double WAIT_SLICE_SECONDS = 0.25;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

// Called by libcups when a wait has lasted a slice: go on until the deadline.
int before_deadline(http_t*, void* deadline) {
  return Clock::now() < *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

// Success, possibly with some attributes ignored or changed by the server.
bool accepted(ipp_status_t status) {
  return status <= IPP_STATUS_OK_CONFLICTING;
}

// The server's reason, without the full stop that some of its texts end in.
std::string last_error() {
  const char* text = cupsLastErrorString();
  std::string reason = text != nullptr && *text != '\0' ? text : "the print server gave no reason";
  if (reason.ends_with('.')) reason.pop_back();
  return reason;
}

// Whether the server answers a request within the deadline. Asked first,
// since a later step that gets no answer may retry on a connection of its
// own that knows no deadline.
bool server_answers(http_t* http) {
  ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  ippDelete(response);
  return response != nullptr;
}

// A job created on the queue: the document sent as its only one.
std::optional<std::string> send_document(http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
                                         int job, const std::string& title,
                                         const std::string& document) {
  const bool written =
      cupsStartDestDocument(http, dest, info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) ==
          HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  const bool finished = accepted(cupsFinishDestDocument(http, dest, info));
  if (written && finished) return std::nullopt;
  std::string reason = last_error();
  cupsCancelDestJob(http, dest, job);
  return reason;
}

using Http = std::unique_ptr<http_t, HttpClose>;

// A connection to the server lp would use that has answered a request before
// the deadline, which it keeps; or why there is none.
std::variant<Http, std::string> answering_server(std::chrono::milliseconds limit,
                                                 Clock::time_point& deadline) {
  const std::string server = cupsServer();
  Http http(httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(limit.count()), nullptr));
  if (!http) return "the print server " + server + " cannot be reached";
  httpSetTimeout(http.get(), WAIT_SLICE_SECONDS, before_deadline, &deadline);
  if (!server_answers(http.get())) return "the print server " + server + " did not answer in time";
  return http;
}

// The queue as the server tells of it, and its default paper size.
struct Destination {
  std::unique_ptr<cups_dest_t, DestFree> dest;
  std::unique_ptr<cups_dinfo_t, InfoFree> info;
  PaperSize paper = PAPER_A4;
};
// Or why the queue cannot be had.
using Found = std::variant<Destination, std::string>;

Found look_up(http_t* http, const QueueName& queue) {
  Destination found;
  found.dest.reset(cupsGetNamedDest(http, queue.name.empty() ? nullptr : queue.name.c_str(),
                                    queue.instance.empty() ? nullptr : queue.instance.c_str()));
  if (!found.dest) {
    return queue.name.empty() ? "there is no default printer" : "there is no such printer";
  }
  found.info.reset(cupsCopyDestInfo(http, found.dest.get()));
  if (!found.info) return last_error();
  cups_size_t media{};
  if (cupsGetDestMediaDefault(http, found.dest.get(), found.info.get(), 0, &media) != 0 &&
      media.width > 0 && media.length > 0) {
    found.paper = {media.width, media.length};
  }
  return found;
}

Found find_queue(const QueueName& queue, std::chrono::milliseconds limit) {
  Clock::time_point deadline = Clock::now() + limit;
  std::variant<Http, std::string> server = answering_server(limit, deadline);
  if (auto* why = std::get_if<std::string>(&server)) return std::move(*why);
  return look_up(std::get<Http>(server).get(), queue);
}

// What was found for the next job to each queue. Printers on other threads
// may prepare at the same time.
struct Prepared {
  QueueName queue;
  Found found;
};
std::mutex prepared_mutex;
std::vector<Prepared> prepared_jobs;

bool same_queue(const QueueName& a, const QueueName& b) {
  return a.name == b.name && a.instance == b.instance;
}

std::optional<Found> take_prepared(const QueueName& queue) {
  const std::lock_guard lock(prepared_mutex);
  for (auto it = prepared_jobs.begin(); it != prepared_jobs.end(); ++it) {
    if (!same_queue(it->queue, queue)) continue;
    Found found = std::move(it->found);
    prepared_jobs.erase(it);
    return found;
  }
  return std::nullopt;
}

}  // namespace

void prepare_pdf_job(const QueueName& queue, std::chrono::milliseconds limit) {
  Found found = find_queue(queue, limit);
  const std::lock_guard lock(prepared_mutex);
  std::erase_if(prepared_jobs, [&](const Prepared& p) { return same_queue(p.queue, queue); });
  prepared_jobs.push_back({queue, std::move(found)});
}

std::optional<std::string> print_pdf_job(const QueueName& queue, const std::string& title,
                                         const DocumentMaker& document,
                                         std::chrono::milliseconds limit, bool use_prepared) {
  std::optional<Found> prepared = take_prepared(queue);
  if (!use_prepared) prepared.reset();
  if (prepared) {
    if (auto* why = std::get_if<std::string>(&*prepared)) return std::move(*why);
  }
  Clock::time_point deadline = Clock::now() + limit;
  std::variant<Http, std::string> server = answering_server(limit, deadline);
  if (auto* why = std::get_if<std::string>(&server)) return std::move(*why);
  http_t* http = std::get<Http>(server).get();
  Found found = prepared ? std::move(*prepared) : look_up(http, queue);
  if (auto* why = std::get_if<std::string>(&found)) return std::move(*why);
  const Destination& destination = std::get<Destination>(found);

  const std::optional<std::string> pdf = document(destination.paper);
  if (!pdf) return "the pages could not be made into a PDF document";

  int job = 0;
  if (!accepted(cupsCreateDestJob(http, destination.dest.get(), destination.info.get(), &job,
                                  title.c_str(), 0, nullptr))) {
    return last_error();
  }
  return send_document(http, destination.dest.get(), destination.info.get(), job, title, *pdf);
}

}  // namespace platform
