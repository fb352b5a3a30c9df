#include "platform/real_machine.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <clocale>

#include "platform/cp932.h"

namespace platform {
namespace {

volatile std::sig_atomic_t interrupt_recorded = 0;

extern "C" void record_interrupt(int) { interrupt_recorded = 1; }

// The program's working storage, as the original obtained it at start.
constexpr std::size_t WORKING_STORAGE_BYTES = 64 * 1024;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::string_view(codeset) == "UTF-8";
}

}  // namespace

RealMachine::RealMachine(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
  struct sigaction action {};
  action.sa_handler = record_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_modes_) == 0) {
    termios raw = saved_modes_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_mode_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
  }
}

RealMachine::~RealMachine() { restore_terminal(); }

void RealMachine::restore_terminal() {
  if (raw_mode_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes_);
  raw_mode_ = false;
}

// The console bell, outside the program's own stream: the printer rings it
// when a page cannot be written.
void RealMachine::ring_bell() { write_all(STDOUT_FILENO, "\a"); }

bool RealMachine::obtain_storage() {
  try {
    storage_.assign(WORKING_STORAGE_BYTES, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string RealMachine::command_tail() {
  std::string tail;
  for (const std::string& a : arguments_) {
    if (!tail.empty()) tail.push_back(' ');
    tail.append(a);
  }
  return locale_is_utf8() ? utf8_to_cp932(tail) : tail;
}

std::optional<std::string> RealMachine::environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

SystemDate RealMachine::system_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday + 1};
}

void RealMachine::set_dot_mode(int dot_mode) {
  driver_.set_dot_mode(dot_mode);
  printer_.set_dot_mode(dot_mode);
}

void RealMachine::console_write(std::string_view bytes) {
  screen_.feed(bytes);
  write_all(STDOUT_FILENO, bytes);
}

int RealMachine::poll_key() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int ready = ::poll(&p, 1, 0);
  if (ready <= 0) return NO_KEY;
  unsigned char byte = 0;
  const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 1) return byte;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return NO_KEY;
  return KEYBOARD_ENDED;
}

void RealMachine::wait_for_key() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  ::poll(&p, 1, -1);  // an interrupt ends the wait early, which is what we want
}

bool RealMachine::take_interrupt() {
  const bool was = interrupt_recorded != 0;
  interrupt_recorded = 0;
  return was;
}

void RealMachine::enable_interrupt_key() {}

void RealMachine::sleep_iterations(std::int64_t iterations) {
  const std::int64_t nanoseconds_per_iteration = 1'000'000'000 / ITERATIONS_PER_SECOND;
  timespec wait{static_cast<std::time_t>(iterations / ITERATIONS_PER_SECOND),
                static_cast<long>(iterations % ITERATIONS_PER_SECOND * nanoseconds_per_iteration)};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

int RealMachine::graphics_interrupt(int function_code, std::span<const std::uint8_t> element) {
  return driver_.call(function_code, element);
}

int RealMachine::printer_query(int function_code) { return printer_.query(function_code); }

void RealMachine::printer_interrupt(int function, int value1, int value2,
                                    std::span<const std::uint8_t> block) {
  printer_.interrupt(function, value1, value2, block);
}

void RealMachine::printer_put(std::uint8_t byte) { printer_.put(byte); }

void RealMachine::end_process(int) { restore_terminal(); }

}  // namespace platform
