// The real machine's keyboard side: the keys read, the terminal's replies
// among them told apart by time, and the pauses that watch the keyboard.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/real_machine.h"
#include "platform/terminal/modes/terminal_modes.h"

namespace platform {
namespace {

// A key's escape sequence comes in one write; this covers one split over a
// slow link. No further byte within it makes an ESC a key of its own.
constexpr int ESCAPE_WAIT_MS = 25;
// While an answer to a query is owed, until this long after the query an ESC
// that came alone waits for the rest of the reply it may begin (over a link
// of a second's round trip or more): as long as an end waits for it.
constexpr int LATE_REPLY_MS = terminal_modes::OWED_REPLY_MS;
// A character an input method sends may come in pieces far apart.
constexpr int CHARACTER_WAIT_MS = 1000;
// The most input a flush takes in: a pipe's capacity.
constexpr std::size_t MAX_TYPED_AHEAD = 64 * 1024;
constexpr std::size_t READ_BYTES = 256;
// Keys that always come never let the program wait: what it holds for the
// next wait is shown all the same after this many keys read.
constexpr int MAX_POLLS_HELD = 4096;

std::int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Reads what the keyboard has sent, waiting up to `timeout_ms` for it; the
// number of bytes read, 0 when nothing came. `interrupt`, if given, tells
// whether a Ctrl-C (byte 3) was among them.
std::size_t RealMachine::read_keyboard(int timeout_ms, bool* interrupt) {
  if (keyboard_ended_) return 0;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return 0;
  char buffer[READ_BYTES];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) keys_.feed(static_cast<std::uint8_t>(buffer[i]));
    take_owed_reply();
    take_cell_size();
    take_late_answers();
    const auto length = static_cast<std::size_t>(n);
    if (interrupt != nullptr) *interrupt = std::memchr(buffer, 3, length) != nullptr;
    return length;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  keyboard_ended_ = true;
  return 0;
}

// The terminal owes `count` replies ending in `final_byte`, the last to what
// was just asked: the keyboard knows the reply for one, and every end waits
// for them all, so that they do not reach the shell.
void RealMachine::owe_reply(std::uint8_t final_byte, int count) {
  keys_.expect_reply(final_byte);
  reply_deadline_ms_ = monotonic_ms() + LATE_REPLY_MS;
  terminal_modes::owe_replies(count, static_cast<char>(final_byte));
  reply_owed_ = true;
}

// The keyboard has had the owed reply: an end no longer waits.
void RealMachine::take_owed_reply() {
  if (!reply_owed_ || keys_.reply_expected()) return;
  terminal_modes::owe_replies(0);
  reply_owed_ = false;
}

// An end while the encoding is owed waits for the answer that tells it as
// long as the restore would wait for the replies anyway, so that the last
// text (a usage error before the first clear) goes as the terminal takes it.
// Where the answer does not come, the restore waits no more.
void RealMachine::await_late_encoding() {
  const std::int64_t until =
      std::min(monotonic_ms() + terminal_modes::END_REPLY_WAIT_MS, reply_deadline_ms_);
  while (start_.encoding_owed && !keyboard_ended_) {
    const std::int64_t left = until - monotonic_ms();
    if (left <= 0) {
      terminal_modes::owe_replies(0);
      return;
    }
    read_keyboard(static_cast<int>(left));
  }
}

// How long an ESC, or a character begun, waits for the byte after it. Keys
// that come from no terminal (a pipe, a file) come in the pieces they were
// written in: what is already there decides what an ESC is.
int RealMachine::escape_wait_ms() const {
  if (keys_.character_begun()) return CHARACTER_WAIT_MS;
  if (!start_.keyboard_terminal) return 0;
  if (!keys_.reply_expected()) return ESCAPE_WAIT_MS;
  return static_cast<int>(
      std::clamp<std::int64_t>(reply_deadline_ms_ - monotonic_ms(), ESCAPE_WAIT_MS, LATE_REPLY_MS));
}

// Takes in what the keyboard holds, up to about `at_most` bytes, then lets
// time decide what an ESC or a character left unfinished at its end is.
void RealMachine::take_input(std::size_t at_most) {
  for (std::size_t taken = 0; taken < at_most;) {
    const std::size_t n = read_keyboard(0);
    if (n < READ_BYTES) break;
    taken += n;
  }
  while (keys_.waiting() && read_keyboard(escape_wait_ms()) > 0) {
  }
  if (keys_.waiting()) keys_.expire();
}

// A run of copies ends when the program next reads the keyboard.
int RealMachine::poll_key() {
  printer_.end_run();
  if (++polls_held_ >= MAX_POLLS_HELD) present(false);
  if (const auto key = keys_.next()) return *key;
  take_input(1);
  if (const auto key = keys_.next()) return *key;
  return keyboard_ended_ ? KEYBOARD_ENDED : NO_KEY;
}

std::size_t RealMachine::keys_waiting() {
  take_input(MAX_TYPED_AHEAD);
  return keys_.ready();
}

void RealMachine::wait_for_key() {
  present(false);
  if (!keyboard_ended_) terminal_modes::wait_for_input(STDIN_FILENO);
}

bool RealMachine::take_interrupt() {
  const bool typed = std::exchange(interrupt_typed_, false);
  return terminal_modes::take_interrupt() || typed;
}

void RealMachine::enable_interrupt_key() {
  terminal_modes::end_on_interrupt();
  interrupt_key_enabled_ = true;
}

// A pause that watches the keyboard once the interrupt key is enabled, and
// while answers to the start's queries are owed, which are shown once they
// come: a Ctrl-C ends it at once once enabled, other keys wait in the
// decoder for the next poll.
// Input that never runs out is taken in only up to what a flush takes; the
// rest of the pause then only sleeps.
void RealMachine::sleep_iterations(std::int64_t iterations) {
  present(false);
  using Clock = std::chrono::steady_clock;
  const std::int64_t nanoseconds_per_iteration = 1'000'000'000 / ITERATIONS_PER_SECOND;
  const Clock::time_point end =
      Clock::now() + std::chrono::seconds(iterations / ITERATIONS_PER_SECOND) +
      std::chrono::nanoseconds(iterations % ITERATIONS_PER_SECOND * nanoseconds_per_iteration);
  for (auto left = end - Clock::now(); left.count() > 0 && !interrupt_typed_;
       left = end - Clock::now()) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    if ((interrupt_key_enabled_ || start_.answers_owed) && !keyboard_ended_ &&
        keys_.ready() < MAX_TYPED_AHEAD) {
      read_keyboard(static_cast<int>((ns + 999'999) / 1'000'000),
                    interrupt_key_enabled_ ? &interrupt_typed_ : nullptr);
      if (relearned_) present(false);
    } else {
      const timespec wait{static_cast<std::time_t>(ns / 1'000'000'000),
                          static_cast<long>(ns % 1'000'000'000)};
      nanosleep(&wait, nullptr);  // a signal cuts it short: the loop sleeps the rest
    }
  }
}

}  // namespace platform
