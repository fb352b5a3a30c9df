#include "platform/printer/cups_queue.h"

#include <cups/cups.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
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

constexpr const char* PASSWORD_REASON =
    "the print server asks for a password, and tov does not ask for one: print where CUPS needs "
    "none (its local socket, a Kerberos ticket from kinit, or a User in ~/.cups/client.conf that "
    "the server lets print)";

// Whether the server has asked for a password on this thread since the
// library was last set up for a job.
thread_local bool password_asked = false;

// Given to libcups instead of its prompt on the terminal: no password, ever,
// so that a server that asks for one fails the job. Ways that need no prompt
// (local certificates, the peer credentials of the local socket, Kerberos)
// libcups tries before it calls this.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  password_asked = true;
  return nullptr;
}

// Sets libcups up for a job on the calling thread. Its own set-up ignores
// SIGPIPE for the whole process, so that its writes to a server that has
// gone fail instead; that would also keep a reader of the program's output
// that has gone from ending the program. The program's disposition is given
// back, and SIGPIPE held off on this thread alone, where libcups writes.
void set_up_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction program {};
    sigaction(SIGPIPE, nullptr, &program);
    httpInitialize();
    sigaction(SIGPIPE, &program, nullptr);
  });
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // The callback, like the library's last error, is the thread's own.
  cupsSetPasswordCB2(no_password, nullptr);
  password_asked = false;
}

// The server's reason, without the full stop that some of its texts end in.
std::string last_error() {
  if (password_asked) return PASSWORD_REASON;
  const char* text = cupsLastErrorString();
  std::string reason = text != nullptr && *text != '\0' ? text : "the print server gave no reason";
  if (reason.ends_with('.')) reason.pop_back();
  return reason;
}

// The connection broke; libcups' last error then may be none ("Success").
// A write the server reset leaves no error in the connection either (libcups
// records every failed send's errno but ECONNRESET), so the system's reason
// is then `write_error`, the errno the failed write left.
std::string broken(http_t* http, int write_error = 0) {
  int error = httpError(http);
  if (error == 0 && write_error != EAGAIN && write_error != EWOULDBLOCK && write_error != EINTR)
    error = write_error;
  return std::string("the connection to the print server broke") +
         (error != 0 ? std::string(" (") + std::strerror(error) + ")" : "");
}

// Why the last request on the connection failed: the connection broke, or
// the server gave its reason.
std::string failed_request(http_t* http) {
  if (!password_asked && httpGetStatus(http) == HTTP_STATUS_ERROR) return broken(http);
  return last_error();
}

// Whether the server answers a request within the deadline. Asked first,
// since a later step that gets no answer may retry on a connection of its
// own that knows no deadline.
bool server_answers(http_t* http) {
  ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  ippDelete(response);
  return response != nullptr;
}

// The queue as the server tells of it, and its default paper size.
struct Destination {
  std::unique_ptr<cups_dest_t, DestFree> dest;
  std::unique_ptr<cups_dinfo_t, InfoFree> info;
  std::string resource;  // where its requests go
  PaperSize paper = PAPER_A4;
};

// Why a document sent whole has no answer that confirms it.
JobFailure unanswered(http_t* http) {
  const http_status_t status = httpGetStatus(http);
  if (password_asked) return {PASSWORD_REASON};
  if (status != HTTP_STATUS_ERROR) {
    return {std::string("the print server answered the document with HTTP status ") +
            std::to_string(status) + " (" + httpStatus(status) + ")"};
  }
  // libcups tells a connection the server closed as EPIPE.
  const int error = httpError(http);
  if (error == EPIPE) {
    return {"the print server had the whole document but closed the connection without an answer",
            true};
  }
  return {std::string("the print server had the whole document but did not confirm it") +
              (error != 0 ? std::string(" (") + std::strerror(error) + ")" : ""),
          true};
}

// The document sent as the only one of the job, and the server's answer.
std::optional<JobFailure> deliver(http_t* http, const Destination& to, int job,
                                  const std::string& title, const std::string& document,
                                  std::atomic<bool>* delivered) {
  http_status_t sent = cupsStartDestDocument(http, to.dest.get(), to.info.get(), job, title.c_str(),
                                             CUPS_FORMAT_PDF, 0, nullptr, 1);
  int write_error = 0;
  if (sent == HTTP_STATUS_CONTINUE) {
    errno = 0;
    sent = cupsWriteRequestData(http, document.data(), document.size());
    write_error = errno;
  }
  // The end of the document.
  if (sent == HTTP_STATUS_CONTINUE) {
    errno = 0;
    if (httpWrite2(http, "", 0) < 0) sent = HTTP_STATUS_ERROR;
    write_error = errno;
  }
  if (sent != HTTP_STATUS_CONTINUE) {
    // The connection broke within it, or the server answered it early.
    return JobFailure{sent == HTTP_STATUS_ERROR && !password_asked ? broken(http, write_error)
                                                                   : last_error()};
  }
  if (delivered != nullptr) *delivered = true;
  ipp_t* response = cupsGetResponse(http, to.resource.c_str());
  if (response == nullptr) return unanswered(http);
  const ipp_status_t status = ippGetStatusCode(response);
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  const int job_state = state != nullptr ? ippGetInteger(state, 0) : IPP_JSTATE_PENDING;
  ippDelete(response);
  if (!accepted(status)) return JobFailure{last_error()};
  if (job_state == IPP_JSTATE_ABORTED) return JobFailure{"the print server aborted the job"};
  if (job_state == IPP_JSTATE_CANCELED) return JobFailure{"the print server canceled the job"};
  return std::nullopt;
}

// A job created on the queue: the document sent as its only one, the job
// canceled when the server does not confirm it.
std::optional<JobFailure> send_document(http_t* http, const Destination& to, int job,
                                        const std::string& title, const std::string& document,
                                        std::atomic<bool>* delivered) {
  std::optional<JobFailure> failure = deliver(http, to, job, title, document, delivered);
  if (failure) cupsCancelDestJob(http, to.dest.get(), job);
  return failure;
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
  if (!server_answers(http.get())) {
    if (password_asked) return PASSWORD_REASON;
    return "the print server " + server + " did not answer in time";
  }
  return http;
}

// Or why the queue cannot be had.
using Found = std::variant<Destination, std::string>;

// The path of the queue's URI, as libcups finds it for its own requests.
std::string resource_of(const cups_dest_t& dest) {
  const char* uri = cupsGetOption("printer-uri-supported", dest.num_options, dest.options);
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (uri == nullptr ||
      httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    return "/printers/" + std::string(dest.name);
  }
  return resource;
}

Found look_up(http_t* http, const QueueName& queue) {
  Destination found;
  found.dest.reset(cupsGetNamedDest(http, queue.name.empty() ? nullptr : queue.name.c_str(),
                                    queue.instance.empty() ? nullptr : queue.instance.c_str()));
  if (!found.dest) {
    if (password_asked) return PASSWORD_REASON;
    return queue.name.empty() ? "there is no default printer" : "there is no such printer";
  }
  found.info.reset(cupsCopyDestInfo(http, found.dest.get()));
  if (!found.info) return failed_request(http);
  found.resource = resource_of(*found.dest);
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
  set_up_library();
  Found found = find_queue(queue, limit);
  const std::lock_guard lock(prepared_mutex);
  std::erase_if(prepared_jobs, [&](const Prepared& p) { return same_queue(p.queue, queue); });
  prepared_jobs.push_back({queue, std::move(found)});
}

std::optional<JobFailure> print_pdf_job(const QueueName& queue, const std::string& title,
                                        const DocumentMaker& document,
                                        std::chrono::milliseconds limit, bool use_prepared,
                                        std::atomic<bool>* delivered) {
  set_up_library();
  std::optional<Found> prepared = take_prepared(queue);
  if (!use_prepared) prepared.reset();
  if (prepared) {
    if (auto* why = std::get_if<std::string>(&*prepared)) return JobFailure{std::move(*why)};
  }
  Clock::time_point deadline = Clock::now() + limit;
  std::variant<Http, std::string> server = answering_server(limit, deadline);
  if (auto* why = std::get_if<std::string>(&server)) return JobFailure{std::move(*why)};
  http_t* http = std::get<Http>(server).get();
  Found found = prepared ? std::move(*prepared) : look_up(http, queue);
  if (auto* why = std::get_if<std::string>(&found)) return JobFailure{std::move(*why)};
  const Destination& destination = std::get<Destination>(found);

  const std::optional<std::string> pdf = document(destination.paper);
  if (!pdf) return JobFailure{"the pages could not be made into a PDF document"};

  int job = 0;
  if (!accepted(cupsCreateDestJob(http, destination.dest.get(), destination.info.get(), &job,
                                  title.c_str(), 0, nullptr))) {
    return JobFailure{failed_request(http)};
  }
  return send_document(http, destination, job, title, *pdf, delivered);
}

}  // namespace platform
