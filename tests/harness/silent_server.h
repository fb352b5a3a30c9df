// A print server that takes connections and never answers: a socket of the
// test's own that listens and reads nothing.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace harness {

class SilentServer {
 public:
  explicit SilentServer(const std::filesystem::path& path);
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool listening() const { return fd_ >= 0; }
  // Whether a connection waits to be taken, or comes within `within`.
  bool called(std::chrono::milliseconds within) const;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace harness
