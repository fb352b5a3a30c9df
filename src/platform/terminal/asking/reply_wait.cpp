/*
 * Alternates poll and read on one descriptor until the callback accepts the collected bytes,
 * within a deadline fixed at entry and a cap on the bytes read.
 */
#include "platform/terminal/asking/reply_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {
namespace {

constexpr std::size_t MAX_REPLY_BYTES = 64 * 1024;

}  // namespace

bool await_replies(int in_fd, int timeout_ms, std::string& input,
                   const std::function<bool(std::string& input)>& take) {
  // The time left is rounded up, so that the whole bound is waited.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::size_t read_in = 0;
  for (auto left = std::chrono::milliseconds(timeout_ms);
       left.count() > 0 && read_in < MAX_REPLY_BYTES;
       left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())) {
    pollfd p{in_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // The loop's step still runs here and takes the time left from the fixed deadline, so repeated
    // signals cannot stretch the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    // Counted apart from input's size, which take may shrink and which may include bytes from
    // before the call.
    read_in += static_cast<std::size_t>(n);
    input.append(buffer, static_cast<std::size_t>(n));
    if (take(input)) return true;
  }
  return false;
}

}  // namespace platform
