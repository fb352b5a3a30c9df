// A print server of the test's own on 127.0.0.1: IPP over HTTP, as much of it
// as a job to its one queue needs, with the job's document answered as the
// test chooses: as a server that prints it would, or by hanging up, resetting
// the connection, refusing it, aborting the job, never answering, or asking
// for a password before anything.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace harness {

class IppServer {
 public:
  enum class Document {
    ANSWERED,       // successful-ok, the job pending
    CLOSED_AFTER,   // read to its end, then the connection closed
    RESET_AFTER,    // read to its end, then the connection reset
    RESET_WITHIN,   // the connection reset after `reset_at` bytes of the request
    STALLED_AFTER,  // read to its end and never answered
    REFUSED,        // an error status with `status_message`
    ABORTED,        // successful-ok, the job aborted
    CANCELED,       // successful-ok, the job canceled
  };
  struct Behaviour {
    Document document = Document::ANSWERED;
    std::size_t reset_at = 0;
    std::string status_message{};
    // Every request answered 401 with WWW-Authenticate: Basic.
    bool password = false;
  };
  static constexpr const char* QUEUE = "hostile";

  explicit IppServer(Behaviour behaviour);
  ~IppServer();
  IppServer(const IppServer&) = delete;
  IppServer& operator=(const IppServer&) = delete;

  bool listening() const { return fd_ >= 0; }
  // The value of CUPS_SERVER that reaches it.
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Documents whose request began, and those read to their end.
  int documents_begun() const { return begun_; }
  int documents_whole() const { return whole_; }
  // The bytes of the last document read to its end.
  std::size_t document_size() const { return size_; }
  // Whether a request came with credentials.
  bool credentials_sent() const { return credentials_; }
  // Waits until a document has been read to its end; false at the limit.
  bool whole_document_within(std::chrono::milliseconds limit) const;

 private:
  class Connection;
  void accept_all();

  const Behaviour behaviour_;
  int fd_ = -1;
  int port_ = 0;
  int stop_[2]{-1, -1};
  std::atomic<int> begun_{0};
  std::atomic<int> whole_{0};
  std::atomic<std::size_t> size_{0};
  std::atomic<bool> credentials_{false};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace harness
