/*
 * Listens on a Unix socket and never accepts, so clients connect into the backlog and wait there.
 * An fd_ of -1 marks a failed setup.
 */
#include "harness/silent_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace harness {

SilentServer::SilentServer(const std::filesystem::path& path) : path_(path.string()) {
  fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaves the last byte of the zeroed array as the terminator; a longer path is cut.
  path_.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 8) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool SilentServer::called(std::chrono::milliseconds within) const {
  pollfd waiting{fd_, POLLIN, 0};
  return fd_ >= 0 && ::poll(&waiting, 1, static_cast<int>(within.count())) == 1;
}

SilentServer::~SilentServer() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace harness
