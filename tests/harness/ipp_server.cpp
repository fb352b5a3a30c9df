/*
 * Plays a print server on the loopback address for a CUPS client, and can be told to fail at a
 * chosen point. One thread accepts connections and gives each its own thread, which takes HTTP
 * requests in turn: header lines, body, decoded IPP message, then a fixed answer, a 401 or a
 * broken connection, as the behaviour says. What was seen, such as documents begun and received
 * whole, is noted in the server for the test to query. Closing the write end of one pipe stops all
 * the threads, since each waits on the read end beside its socket.
 */
#include "harness/ipp_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace harness {
namespace {

// Every job gets this id, so a created job and the document sent to it agree.
constexpr int JOB_ID = 1;

// An IPP message read from memory.
struct Source {
  // Not a copy: the string must outlive the source and stay unchanged while it is read.
  const std::string& bytes;
  std::size_t at = 0;
};
// Returns 0 once the bytes are used up. Afterwards `at` tells how many belonged to the IPP
// message; the rest is the document.
ssize_t read_from(void* context, ipp_uchar_t* buffer, size_t wanted) {
  Source& source = *static_cast<Source*>(context);
  const std::size_t n = std::min(wanted, source.bytes.size() - source.at);
  std::memcpy(buffer, source.bytes.data() + source.at, n);
  source.at += n;
  return static_cast<ssize_t>(n);
}
ssize_t write_to(void* context, ipp_uchar_t* buffer, size_t bytes) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
  return static_cast<ssize_t>(bytes);
}

// The value of a header line of this name, if it is one.
bool header(std::string_view line, std::string_view name, std::string_view& value) {
  // The length is tested first, so that the index is within the line. The name must end right at
  // the colon and matches in either case: "expect: 100-continue" is an "Expect" line, its colon at
  // index 6.
  if (line.size() <= name.size() || line[name.size()] != ':' ||
      strncasecmp(line.data(), name.data(), name.size()) != 0) {
    return false;
  }
  // A view into the caller's line, good only while that string is unchanged.
  value = line.substr(name.size() + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return true;
}

bool is_document(int operation) {
  return operation == IPP_OP_SEND_DOCUMENT || operation == IPP_OP_PRINT_JOB;
}

// The operation of an IPP request from its first bytes; 0 before they came.
int operation_of(const std::string& body) {
  // Bytes 0 and 1 are the version, 2 and 3 the operation, high byte first: 0x00 0x06 gives 6,
  // Send-Document.
  if (body.size() < 4) return 0;
  return static_cast<unsigned char>(body[2]) << 8 | static_cast<unsigned char>(body[3]);
}

// Takes over the message and deletes it. Writing starts from the idle state, and each call moves
// the state on until the attributes are all out.
std::string encoded(ipp_t* message) {
  std::string bytes;
  ippSetState(message, IPP_STATE_IDLE);
  while (ippWriteIO(&bytes, write_to, 1, nullptr, message) != IPP_STATE_DATA) {
  }
  ippDelete(message);
  return bytes;
}

}  // namespace

// One client's connection: its requests, one after another, until it goes,
// the server stops, or the behaviour ends it.
class IppServer::Connection {
 public:
  Connection(IppServer& server, int fd) : server_(server), fd_(fd) {}
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The destructor closes the socket, so a copy would close it twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void serve() {
    while (fd_ >= 0 && serve_one()) {
    }
  }

 private:
  bool serve_one();
  bool read_body(bool chunked, std::size_t length);
  bool take(std::size_t n);
  std::string answer(int operation, int request_id) const;

  // More bytes from the client; false when it has gone or the server stops.
  bool fill() {
    // The stop pipe never carries a byte: closing its write end raises a hang-up, which poll
    // reports unasked and which stays, so every waiting thread sees it.
    pollfd waits[2] = {{fd_, POLLIN, 0}, {server_.stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) <= 0 || waits[1].revents != 0) return false;
    char bytes[16384];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n <= 0) return false;
    in_.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  // Takes one line without its CRLF. Whatever was read past it stays in in_, for the body or the
  // next request.
  bool line(std::string& out) {
    std::size_t end;
    while ((end = in_.find("\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    out = in_.substr(0, end);
    in_.erase(0, end + 2);
    return true;
  }
  // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and end the test
  // program.
  void send(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void end(bool reset) {
    if (reset) {
      // Lingering for zero seconds makes close send a reset in place of an orderly end.
      const linger abort{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(fd_);
    // Ends the loop in serve() and keeps the destructor from closing the number again, which
    // another thread's socket may have by then.
    fd_ = -1;
  }

  IppServer& server_;
  int fd_;
  std::string in_;
  std::string body_;
};

// True keeps the connection for another request, false ends it.
bool IppServer::Connection::serve_one() {
  std::string request_line;
  if (!line(request_line)) return false;
  if (request_line.empty()) return true;
  bool chunked = false;
  bool expect = false;
  std::size_t length = 0;
  for (std::string field; line(field) && !field.empty();) {
    std::string_view value;
    if (header(field, "Content-Length", value)) length = std::strtoul(value.data(), nullptr, 10);
    if (header(field, "Transfer-Encoding", value)) chunked = value.starts_with("chunked");
    if (header(field, "Expect", value)) expect = true;
    if (header(field, "Authorization", value)) server_.credentials_ = true;
  }
  // A client that sent Expect may hold its body back until this arrives, so it goes out before the
  // body is read.
  if (expect && !server_.behaviour_.password) send("HTTP/1.1 100 Continue\r\n\r\n");
  body_.clear();
  if (!read_body(chunked, length)) return false;
  // The body has been read by now, so in_ starts at the next request and the connection can go on.
  // Credentials are noted above but not checked: every request gets the 401.
  if (server_.behaviour_.password) {
    send(
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
        "Content-Length: 0\r\n\r\n");
    return true;
  }
  ipp_t* request = ippNew();
  Source source{body_};
  ipp_state_t state;
  while ((state = ippReadIO(&source, read_from, 1, nullptr, request)) != IPP_STATE_DATA &&
         state != IPP_STATE_ERROR) {
  }
  const int operation = ippGetOperation(request);
  const int request_id = ippGetRequestId(request);
  ippDelete(request);
  if (state == IPP_STATE_ERROR) return false;
  if (is_document(operation)) {
    // What follows the attributes is the document: a body of 500 bytes with 180 of IPP gives 320.
    // The size is set before whole_ is raised, as whole_document_within waits on whole_.
    server_.size_ = body_.size() - source.at;
    ++server_.whole_;
    switch (server_.behaviour_.document) {
      case Document::CLOSED_AFTER:
        end(false);
        return false;
      case Document::RESET_AFTER:
        end(true);
        return false;
      // Keeps the connection open unanswered, dropping what still comes, until the client goes or
      // the server stops.
      case Document::STALLED_AFTER:
        while (fill()) in_.clear();
        return false;
      default:
        break;
    }
  }
  const std::string ipp = answer(operation, request_id);
  send("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
       std::to_string(ipp.size()) + "\r\n\r\n" + ipp);
  return true;
}

// The request's body into body_, chunked or of `length` bytes; false when the
// client went or the behaviour reset the connection within it.
bool IppServer::Connection::read_body(bool chunked, std::size_t length) {
  if (!chunked) return take(length);
  for (;;) {
    std::string size_line;
    if (!line(size_line)) return false;
    // Chunk sizes are hexadecimal: "1a" is 26 bytes. Size 0 marks the last chunk, after which
    // trailer lines run up to an empty one.
    const std::size_t size = std::strtoul(size_line.c_str(), nullptr, 16);
    if (size == 0) {
      std::string trailer;
      do {
        if (!line(trailer)) return false;
      } while (!trailer.empty());
      return true;
    }
    std::string end_of_chunk;
    if (!take(size) || !line(end_of_chunk)) return false;
  }
}

// `n` bytes of the body, a document's counted as it begins.
bool IppServer::Connection::take(std::size_t n) {
  while (n > 0) {
    if (in_.empty() && !fill()) return false;
    // No more than `n`, as in_ may already hold the next chunk's size line or the next request.
    const std::size_t piece = std::min(n, in_.size());
    // The operation is known from the fourth byte on, so a document counts as begun with the piece
    // that brings that byte. If 3 bytes come and then 10, the second piece counts it; later pieces
    // and chunks find `before` true.
    const bool before = is_document(operation_of(body_));
    body_.append(in_, 0, piece);
    in_.erase(0, piece);
    n -= piece;
    if (!is_document(operation_of(body_))) continue;
    if (!before) ++server_.begun_;
    // The limit counts the whole body, IPP attributes included, and is tested after each piece, so
    // more than reset_at bytes may have been taken. A shorter body is never reset and gets a
    // normal answer.
    if (server_.behaviour_.document == Document::RESET_WITHIN &&
        body_.size() >= server_.behaviour_.reset_at) {
      end(true);
      return false;
    }
  }
  return true;
}

std::string IppServer::Connection::answer(int operation, int request_id) const {
  const Behaviour& behaviour = server_.behaviour_;
  // Only the document is refused; creating the job before it still succeeds.
  const bool refused = is_document(operation) && behaviour.document == Document::REFUSED;
  ipp_t* response = ippNew();
  ippSetVersion(response, 2, 0);
  ippSetRequestId(response, request_id);
  ippSetStatusCode(response, refused ? IPP_STATUS_ERROR_INTERNAL : IPP_STATUS_OK);
  // IPP wants the charset first and the language second in every message.
  ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
               "utf-8");
  ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
               nullptr, "en");
  if (refused) {
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                 behaviour.status_message.c_str());
  }
  const std::string uri = "ipp://" + server_.address() + "/printers/" + QUEUE;
  if (operation == IPP_OP_CREATE_JOB || is_document(operation)) {
    // A created job is always pending; the aborted and canceled states show only in the answer to
    // its document.
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    if (is_document(operation) && behaviour.document == Document::ABORTED) {
      state = IPP_JSTATE_ABORTED;
    }
    if (is_document(operation) && behaviour.document == Document::CANCELED) {
      state = IPP_JSTATE_CANCELED;
    }
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", JOB_ID);
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, "job-uri", nullptr,
                 (uri + "/" + std::to_string(JOB_ID)).c_str());
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
  } else if (operation != IPP_OP_CANCEL_JOB) {
    // Any other operation, whatever it asked, is answered with the printer's description;
    // Cancel-Job gets the bare status.
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, QUEUE);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                 uri.c_str());
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_LOCAL);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", nullptr,
                 CUPS_FORMAT_PDF);
    const int operations[] = {IPP_OP_PRINT_JOB, IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT,
                              IPP_OP_CANCEL_JOB, IPP_OP_GET_PRINTER_ATTRIBUTES};
    ippAddIntegers(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "operations-supported",
                   static_cast<int>(std::size(operations)), operations);
  }
  return encoded(response);
}

IppServer::IppServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  if (::pipe(stop_) != 0) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in the address is 0, so the system picks a free one, which getsockname reads back.
  // Servers can thus run side by side.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return;
  }
  // Set before the thread starts, since accept_all polls it at once.
  fd_ = fd;
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_all(); });
}

// The order matters: closing the write end wakes all the threads, joining the acceptor first means
// that connections_ grows no more while it is walked, and the descriptors they poll are closed
// only after the last has ended.
IppServer::~IppServer() {
  if (stop_[1] >= 0) ::close(stop_[1]);
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  if (fd_ >= 0) ::close(fd_);
  if (stop_[0] >= 0) ::close(stop_[0]);
}

void IppServer::accept_all() {
  for (;;) {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) <= 0 || waits[1].revents != 0) return;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const std::lock_guard lock(mutex_);
    // The thread's Connection owns the socket and closes it on leaving. Finished threads stay in
    // the list until the destructor joins them.
    connections_.emplace_back([this, client] { Connection(*this, client).serve(); });
  }
}

bool IppServer::whole_document_within(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The count is looked at before the clock, so a document already received gives true even with a
  // limit of zero.
  while (whole_ == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace harness
