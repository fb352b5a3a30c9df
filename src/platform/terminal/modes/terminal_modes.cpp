#include "platform/terminal/modes/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <span>

namespace platform::terminal_modes {
namespace {

// Signals sent from outside whose default action ends the program, the
// real-time signals besides. SIGXFSZ is not among them: a write over the
// file-size limit fails instead.
constexpr std::array<int, 14> ENDING_SIGNALS{SIGTERM, SIGHUP,  SIGQUIT,   SIGINT,    SIGPIPE,
                                             SIGALRM, SIGUSR1, SIGUSR2,   SIGVTALRM, SIGPROF,
                                             SIGIO,   SIGPWR,  SIGSTKFLT, SIGXCPU};
// Faults of the program itself.
constexpr std::array<int, 7> CRASH_SIGNALS{SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                           SIGABRT, SIGSYS, SIGTRAP};
// Signals held off while a frame is written besides the ending ones.
constexpr std::array<int, 2> STOP_SIGNALS{SIGTSTP, SIGCONT};
// How long an end or a stop may spend on a terminal that takes no output or
// owes replies, and how much of it the rest of a frame may take.
constexpr long long GIVE_BACK_MS = END_REPLY_WAIT_MS;
constexpr long long FRAME_REST_MS = 500;

// State the signal handlers read: set before the handlers can run, or
// changed only while the signals are held off.
int raw_fd = -1;
termios saved_modes{};
termios raw_modes{};
int output_flags = -1;        // standard output's file status flags at start
std::string_view frame_rest;  // what the frame being written still has to send
std::array<char, 256> farewell{};
std::size_t farewell_length = 0;
volatile std::sig_atomic_t owed_replies = 0;
volatile std::sig_atomic_t owed_final = 'R';
long long owed_since_ms = 0;  // when the query of the owed replies was sent
volatile std::sig_atomic_t restored = 0;
std::atomic_flag end_begun;  // an ending signal's handler runs (clear at start)
volatile std::sig_atomic_t interrupt_recorded = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
bool resize_watched = false;
void (*end_work)(void*) = nullptr;
void* end_context = nullptr;
// Room for the handlers when the stack itself has overflowed.
std::array<char, 64 * 1024> handler_stack{};

sigset_t set_of(std::span<const int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  return set;
}

// Calls `f` with each signal that ends the program from outside.
template <typename F>
void for_each_ending(F f) {
  for (int s : ENDING_SIGNALS) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Standard output blocking as at start, or not.
void set_blocking(bool blocking) {
  if (output_flags >= 0)
    fcntl(STDOUT_FILENO, F_SETFL, blocking ? output_flags : output_flags | O_NONBLOCK);
}

// Writes to standard output what the terminal takes until `deadline`;
// returns the rest.
std::string_view write_until(std::string_view bytes, long long deadline) {
  set_blocking(false);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      const long long left = deadline - now_ms();
      if (left <= 0) break;
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  set_blocking(true);
  return bytes;
}

// Reads and drops the keyboard's input until the owed replies have come, or
// `deadline`, or they are too late to come.
void swallow_replies(long long deadline) {
  enum { TEXT, ESCAPE, REPORT } state = TEXT;
  deadline = std::min(deadline, owed_since_ms + OWED_REPLY_MS);
  while (raw_fd >= 0 && owed_replies > 0) {
    const long long left = deadline - now_ms();
    pollfd p{raw_fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return;
    char buffer[64];
    const ssize_t n = ::read(raw_fd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\x1b') {
        state = ESCAPE;
      } else if (state == ESCAPE) {
        state = c == '[' ? REPORT : TEXT;
      } else if (state == REPORT && c == owed_final) {
        state = TEXT;
        owed_replies = owed_replies - 1;
      } else if (state == REPORT && (c < '0' || c > '?')) {  // not a parameter byte
        state = TEXT;
      }
    }
  }
}

// The terminal as the program found it: the rest of a frame, the farewell,
// the owed replies read, the saved modes. Input still pending is dropped.
void give_back() {
  const long long start = now_ms();
  frame_rest = write_until(frame_rest, start + FRAME_REST_MS);
  write_until(std::string_view(farewell.data(), farewell_length), start + GIVE_BACK_MS);
  swallow_replies(start + GIVE_BACK_MS);
  if (raw_fd >= 0) {
    tcflush(raw_fd, TCIFLUSH);
    tcsetattr(raw_fd, TCSANOW, &saved_modes);
  }
}

void handle(int signal_number, void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = static_cast<int>(flags);
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

bool ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool is_crash(int signal_number) {
  return std::find(CRASH_SIGNALS.begin(), CRASH_SIGNALS.end(), signal_number) !=
         CRASH_SIGNALS.end();
}

// The end by a signal. Every signal waits while it runs, and the ending
// ones keep this handler to the last: a burst of them cannot end the program
// by their default action before the terminal is given back and the end's
// work done. Only then does the signal's default action end it.
extern "C" void end_by_signal(int signal_number) {
  if (end_begun.test_and_set()) return;  // on another thread: the end is under way
  restore();
  if (end_work != nullptr && !is_crash(signal_number)) end_work(end_context);
  const int signals[] = {signal_number};
  const sigset_t ending = set_of(signals);
  handle(signal_number, SIG_DFL, 0U);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

// Raw mode again unless the program goes on in the background of its
// controlling terminal, and the screen is to be drawn anew.
void take_terminal_again() {
  if (restored != 0) return;
  if (raw_fd >= 0) {
    const pid_t foreground = tcgetpgrp(raw_fd);  // -1: not the controlling terminal
    if (foreground < 0 || foreground == getpgrp()) tcsetattr(raw_fd, TCSANOW, &raw_modes);
  }
  continued = 1;
}

extern "C" void stop_by_signal(int) {
  const int saved_errno = errno;
  if (restored == 0) give_back();
  // Stops by the default action, held off until unblocked here; the program
  // goes on from there when continued, or at once where no shell could
  // continue it (the kernel does not stop an orphaned process group).
  const int stop[] = {SIGTSTP};
  const sigset_t stopping = set_of(stop);
  handle(SIGTSTP, SIG_DFL, 0U);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
  sigprocmask(SIG_BLOCK, &stopping, nullptr);
  handle(SIGTSTP, stop_by_signal, 0U);
  take_terminal_again();
  errno = saved_errno;
}

extern "C" void continue_by_signal(int) {
  const int saved_errno = errno;
  take_terminal_again();
  errno = saved_errno;
}

extern "C" void record_interrupt(int) {
  interrupt_recorded = 1;
}

extern "C" void record_resize(int) {
  resized = 1;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !(n < 0 && errno == EPIPE);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool enter_raw_mode(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_modes) != 0) return false;
  raw_modes = saved_modes;
  // The terminal's signal keys stay but for the interrupt and quit keys:
  // Ctrl-C is a key of the program's own, and the suspend key (Ctrl-Z)
  // stops it as a shell's user expects.
  raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw_modes.c_cc[VINTR] = _POSIX_VDISABLE;
  raw_modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw_modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw_modes.c_cc[VMIN] = 1;
  raw_modes.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSAFLUSH, &raw_modes) != 0) return false;
  raw_fd = fd;
  return true;
}

void set_farewell(std::string_view bytes) {
  SignalHold hold;
  farewell_length = std::min(bytes.size(), farewell.size());
  std::memcpy(farewell.data(), bytes.data(), farewell_length);
}

void owe_replies(int count, char final_byte) {
  SignalHold hold;
  // A query asked anew: more replies owed, or another kind.
  if (count > owed_replies || final_byte != owed_final) owed_since_ms = now_ms();
  owed_final = final_byte;
  owed_replies = count;
}

void restore() {
  // An ending signal meanwhile waits until the terminal is given back: its
  // handler's restore would find it begun and end the program half way.
  const SignalHold hold;
  if (restored != 0) return;
  restored = 1;
  const int saved_errno = errno;
  give_back();
  errno = saved_errno;
}

void install_signal_handlers(bool watch_resize) {
  output_flags = fcntl(STDOUT_FILENO, F_GETFL);
  stack_t stack{};
  stack.ss_sp = handler_stack.data();
  stack.ss_size = handler_stack.size();
  sigaltstack(&stack, nullptr);
  // A write beyond the file-size limit then fails with EFBIG, as a page that
  // cannot be written, instead of ending the program.
  handle(SIGXFSZ, SIG_IGN, 0U);
  for_each_ending([](int s) {
    if (s == SIGINT) {
      handle(s, record_interrupt, 0U);
    } else if (!ignored(s)) {
      handle(s, end_by_signal, 0U);
    }
  });
  // A fault inside the handler ends the program by the default action.
  for (int s : CRASH_SIGNALS) handle(s, end_by_signal, SA_RESETHAND | SA_ONSTACK);
  if (!ignored(SIGTSTP)) handle(SIGTSTP, stop_by_signal, 0U);
  handle(SIGCONT, continue_by_signal, 0U);
  resize_watched = watch_resize;
  if (watch_resize) {
    handle(SIGWINCH, record_resize, 0U);
    const int resize[] = {SIGWINCH};
    const sigset_t winch = set_of(resize);
    sigprocmask(SIG_BLOCK, &winch, nullptr);
  }
}

void at_signal_end(void (*work)(void*), void* context) {
  SignalHold hold;
  end_work = work;
  end_context = context;
}

void end_on_interrupt() {
  if (!ignored(SIGINT)) handle(SIGINT, end_by_signal, 0U);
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

bool take_continued() {
  const bool was = continued != 0;
  continued = 0;
  return was;
}

void wait_for_input(int fd) {
  pollfd p{fd, POLLIN, 0};
  sigset_t during;
  sigprocmask(SIG_SETMASK, nullptr, &during);
  if (resize_watched) sigdelset(&during, SIGWINCH);
  ppoll(&p, 1, nullptr, &during);  // a signal ends the wait early, as it should
}

bool write_frame(std::string_view frame) {
  SignalHold hold;
  // Only while waiting for the terminal may an ending signal come, and its
  // handler then knows how far the frame has got.
  sigset_t waiting;
  sigprocmask(SIG_SETMASK, nullptr, &waiting);
  for_each_ending([&waiting](int s) { sigdelset(&waiting, s); });
  frame_rest = frame;
  bool read = true;
  set_blocking(false);
  while (!frame_rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, frame_rest.data(), frame_rest.size());
    if (n > 0) {
      frame_rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      ppoll(&p, 1, nullptr, &waiting);
    } else if (!(n < 0 && errno == EINTR)) {
      read = !(n < 0 && errno == EPIPE);
      break;
    }
  }
  set_blocking(true);
  frame_rest = {};
  return read;
}

SignalHold::SignalHold() {
  sigset_t held = set_of(STOP_SIGNALS);
  for_each_ending([&held](int s) { sigaddset(&held, s); });
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace platform::terminal_modes
