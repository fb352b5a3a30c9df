// A print server that takes connections and never answers: a socket of the
// test's own that listens and reads nothing.
#pragma once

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

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace harness
