/*
 * Starts a program on a new pseudo-terminal and lets the calling test read, type, resize and wait.
 * Output passes through read_for, which appends it to `output`; the waiting methods call it in a
 * loop. This process keeps its own slave descriptor, so modes and unread input can still be read
 * after the program ends. Its end is therefore noticed through the pidfd. After wait_end has
 * reaped the program, pid_ is -1 and ended() stays true.
 */
#include "harness/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.4 ms left gives 1 and no wait ends early. A past end gives 0, as poll would take
// a negative timeout as no limit.
int milliseconds_until(Clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

PseudoTerminal::PseudoTerminal(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  tcgetattr(slave_, &before_);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
    close(master_);
    close(slave_);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment;
    for (const std::string& e : env) environment.push_back(const_cast<char*>(e.c_str()));
    environment.push_back(nullptr);
    execve(args[0], args.data(), environment.data());
    // Reached only when execve fails; wait_end then returns a status whose exit code is 127.
    _exit(127);
  }
  if (pid_ > 0) process_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

PseudoTerminal::~PseudoTerminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(process_);
  close(master_);
  close(slave_);
}

bool PseudoTerminal::wait_for(std::string_view text, std::size_t from,
                              std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (output.find(text, from) == std::string::npos) {
    const std::chrono::milliseconds left(milliseconds_until(end));
    // read_for returns 0 on a timeout as well as at the end, so ended() tells them apart.
    if (left.count() == 0 || (read_for(left) == 0 && ended())) return false;
  }
  return true;
}

bool PseudoTerminal::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  // Each chunk starts the quiet time anew, and the limit is checked only after a chunk: with 100
  // ms and 5 s, output at 4.95 s still allows success at 5.05 s.
  while (read_for(quiet) > 0) {
    if (Clock::now() >= end) return false;
  }
  return true;
}

std::size_t PseudoTerminal::read_for(std::chrono::milliseconds time) {
  const auto end = Clock::now() + time;
  pollfd p[2] = {{master_, POLLIN, 0}, {process_, POLLIN, 0}};
  while (poll(p, 2, milliseconds_until(end)) > 0) {
    // Output goes first: when both descriptors are ready, the program's last bytes are still read.
    if ((p[0].revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return 0;
      output.append(buffer, static_cast<std::size_t>(n));
      return static_cast<std::size_t>(n);
    }
    if (p[1].revents != 0) return 0;  // ended, and all its output read
  }
  return 0;
}

void PseudoTerminal::read_pending() {
  while (read_for(std::chrono::milliseconds(0)) > 0) {
  }
}

void PseudoTerminal::send(std::string_view bytes) const {
  if (write(master_, bytes.data(), bytes.size()) < 0) return;
}

void PseudoTerminal::resize(int columns, int rows, int pixel_width, int pixel_height) const {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_xpixel = static_cast<unsigned short>(pixel_width);
  size.ws_ypixel = static_cast<unsigned short>(pixel_height);
  ioctl(master_, TIOCSWINSZ, &size);
  // The terminal is not the program's controlling one: the kernel does not
  // signal it.
  kill(pid_, SIGWINCH);
}

bool PseudoTerminal::ended() const {
  // WNOWAIT leaves the status for wait_end to collect. While the program runs, waitid also returns
  // 0, but si_pid stays 0.
  siginfo_t info{};
  return pid_ <= 0 ||
         (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid_);
}

int PseudoTerminal::wait_end(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!ended() && Clock::now() < end) {
    // Reading meanwhile keeps the program from blocking on a full terminal buffer.
    read_for(std::chrono::milliseconds(milliseconds_until(end)));
  }
  read_pending();
  if (pid_ <= 0) return -1;
  int status = -1;
  if (!ended()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  } else if (waitpid(pid_, &status, 0) != pid_) {
    status = -1;
  }
  // Once reaped, the pid may be reused, so the destructor must not signal it.
  pid_ = -1;
  return status;
}

termios PseudoTerminal::modes() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

std::string PseudoTerminal::unread_input() const {
  termios raw = modes();
  // Raw mode also yields a line not yet finished; with VMIN and VTIME 0, an empty queue ends the
  // loop instead of blocking. TCSANOW keeps the pending input, which TCSAFLUSH would discard.
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string unread;
  char buffer[256];
  for (ssize_t n; (n = read(slave_, buffer, sizeof buffer)) > 0;) {
    unread.append(buffer, static_cast<std::size_t>(n));
  }
  return unread;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace harness
