// A CUPS server of a test's own: cupsd with its configuration, spool, logs
// and socket in a scratch directory (scripts/lib/cups-server, which
// scripts/measure-printing starts too), and PDF printer queues (cups-pdf) that
// write their PDF files to a directory of the test. Needs the superuser, who
// alone may run the PDF printer's backend and give it a configuration.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace harness {

class CupsServer {
 public:
  // Starts the server; running() tells whether it did, why_not() why not.
  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& why_not() const { return why_not_; }
  // The value of CUPS_SERVER that reaches it.
  std::string socket() const { return (directory_ / "cups.sock").string(); }

  // Adds an enabled PDF printer queue; false when lpadmin refuses.
  bool add_pdf_queue(const std::string& name);
  // The PDF files the queue has written.
  std::vector<std::filesystem::path> pdf_files(const std::string& name) const;
  // The queue keeps its jobs but takes no new one.
  bool reject_jobs(const std::string& name);
  // Waits until the queue holds no job that is not done; false at the limit.
  bool wait_until_done(const std::string& name, std::chrono::seconds limit) const;
  // The number of jobs the queue has completed.
  int completed_jobs(const std::string& name) const;

 private:
  std::string client(const std::string& command) const;
  void stop();

  std::filesystem::path directory_;
  std::vector<std::filesystem::path> pdf_configs_;
  pid_t pid_ = -1;
  std::string why_not_;
};

}  // namespace harness
