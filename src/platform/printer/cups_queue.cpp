#include "platform/printer/cups_queue.h"

#include <cups/cups.h>

#include <memory>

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

}  // namespace

std::optional<std::string> print_pdf_job(const QueueName& queue, const std::string& title,
                                         const DocumentMaker& document,
                                         std::chrono::milliseconds limit) {
  Clock::time_point deadline = Clock::now() + limit;
  const std::string server = cupsServer();
  std::unique_ptr<http_t, HttpClose> http(httpConnect2(server.c_str(), ippPort(), nullptr,
                                                       AF_UNSPEC, cupsEncryption(), 1,
                                                       static_cast<int>(limit.count()), nullptr));
  if (!http) return "the print server " + server + " cannot be reached";
  httpSetTimeout(http.get(), WAIT_SLICE_SECONDS, before_deadline, &deadline);
  if (!server_answers(http.get())) return "the print server " + server + " did not answer in time";

  const std::unique_ptr<cups_dest_t, DestFree> dest(
      cupsGetNamedDest(http.get(), queue.name.empty() ? nullptr : queue.name.c_str(),
                       queue.instance.empty() ? nullptr : queue.instance.c_str()));
  if (!dest) return queue.name.empty() ? "there is no default printer" : "there is no such printer";
  const std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(http.get(), dest.get()));
  if (!info) return last_error();

  PaperSize paper = PAPER_A4;
  cups_size_t media{};
  if (cupsGetDestMediaDefault(http.get(), dest.get(), info.get(), 0, &media) != 0 &&
      media.width > 0 && media.length > 0) {
    paper = {media.width, media.length};
  }
  const std::optional<std::string> pdf = document(paper);
  if (!pdf) return "the pages could not be made into a PDF document";

  int job = 0;
  if (!accepted(
          cupsCreateDestJob(http.get(), dest.get(), info.get(), &job, title.c_str(), 0, nullptr))) {
    return last_error();
  }
  return send_document(http.get(), dest.get(), info.get(), job, title, *pdf);
}

}  // namespace platform
