/*
 * Puts the terminal into raw mode, puts it back when the program ends, and turns interrupts and
 * resizes into flags. enter_raw_mode saves the modes and set_farewell the closing bytes; restore
 * uses both, also when called from a signal handler, which is why they live in file-level state.
 * The flags are read and cleared by take_interrupt and take_resize.
 */
#include "platform/terminal/terminal_modes.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <span>

namespace platform::terminal_modes {
namespace {

// Signals sent from outside that end the program.
constexpr std::array<int, 4> ENDING_SIGNALS{SIGTERM, SIGHUP, SIGQUIT, SIGINT};
// Faults of the program itself.
constexpr std::array<int, 6> CRASH_SIGNALS{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

// State the signal handlers read: set before the handlers can run, or
// changed only while the signals are held off.
int raw_fd = -1;
termios saved_modes{};
std::array<char, 256> farewell{};
std::size_t farewell_length = 0;
volatile std::sig_atomic_t restored = 0;
volatile std::sig_atomic_t interrupt_recorded = 0;
volatile std::sig_atomic_t resized = 0;
bool resize_watched = false;
// Room for the handlers when the stack itself has overflowed.
std::array<char, 64 * 1024> handler_stack{};

sigset_t set_of(std::span<const int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  return set;
}

extern "C" void end_by_signal(int signal_number) {
  restore();
  // The handler was reset to the default action on entry: the signal, held
  // off until the handler returns, ends the program then.
  raise(signal_number);
}

extern "C" void record_interrupt(int) {
  interrupt_recorded = 1;
}

extern "C" void record_resize(int) {
  resized = 1;
}

void handle(int signal_number, void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = static_cast<int>(flags);
  // Blocks other signals while a handler runs, so that one handler does not interrupt another.
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// A signal ignored from the start, as SIGHUP is under nohup, should stay ignored.
bool ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool enter_raw_mode(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_modes) != 0) return false;
  termios raw = saved_modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSAFLUSH, &raw) != 0) return false;
  // Set only once raw mode is on, so that restore does not touch the modes of a terminal that was
  // never changed.
  raw_fd = fd;
  return true;
}

void set_farewell(std::string_view bytes) {
  // A signal between the two assignments would find a length that does not match the bytes.
  // Anything beyond 256 bytes is cut off.
  SignalHold hold;
  farewell_length = std::min(bytes.size(), farewell.size());
  std::memcpy(farewell.data(), bytes.data(), farewell_length);
}

void restore() {
  if (restored != 0) return;
  // Set before the writing starts, so a handler that interrupts it does not write the farewell a
  // second time.
  restored = 1;
  write_all(STDOUT_FILENO, std::string_view(farewell.data(), farewell_length));
  if (raw_fd >= 0) tcsetattr(raw_fd, TCSAFLUSH, &saved_modes);
}

void install_signal_handlers(bool watch_resize) {
  stack_t stack{};
  stack.ss_sp = handler_stack.data();
  stack.ss_size = handler_stack.size();
  sigaltstack(&stack, nullptr);
  for (int s : ENDING_SIGNALS) {
    if (s == SIGINT) {
      handle(s, record_interrupt, 0U);
    } else if (!ignored(s)) {
      handle(s, end_by_signal, SA_RESETHAND);
    }
  }
  for (int s : CRASH_SIGNALS) handle(s, end_by_signal, SA_RESETHAND | SA_ONSTACK);
  resize_watched = watch_resize;
  if (watch_resize) {
    handle(SIGWINCH, record_resize, 0U);
    const int resize[] = {SIGWINCH};
    const sigset_t winch = set_of(resize);
    // Blocked, a resize stays pending until wait_for_input lets it through, so one that comes just
    // before the wait still ends it.
    sigprocmask(SIG_BLOCK, &winch, nullptr);
  }
}

void end_on_interrupt() {
  if (!ignored(SIGINT)) handle(SIGINT, end_by_signal, SA_RESETHAND);
}

bool take_interrupt() {
  const bool was = interrupt_recorded != 0;
  interrupt_recorded = 0;
  return was;
}

bool take_resize() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

void wait_for_input(int fd) {
  pollfd p{fd, POLLIN, 0};
  sigset_t during;
  sigprocmask(SIG_SETMASK, nullptr, &during);
  if (resize_watched) sigdelset(&during, SIGWINCH);
  // ppoll swaps the mask and starts waiting in one step, leaving no gap in which a signal could be
  // missed.
  ppoll(&p, 1, nullptr, &during);  // a signal ends the wait early, as it should
}

SignalHold::SignalHold() {
  const sigset_t ending = set_of(ENDING_SIGNALS);
  sigprocmask(SIG_BLOCK, &ending, &previous_);
}

SignalHold::~SignalHold() {
  // Puts back the mask found at the start rather than unblocking, so an inner hold does not end an
  // outer one.
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace platform::terminal_modes
