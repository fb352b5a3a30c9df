/*
 * Drives a Node child process through two pipes, one command line down and one answer line back.
 * The constructor forks the child and waits for the line "ready"; after that the keys,
 * screenshots, buffer text and cell size go through ask, which pairs write_line with read_line.
 * Pictures and text do not travel in the pipe: the child is given a file path, answers "ok", and
 * the file is then read. Bytes read beyond a newline wait in unread_, so calls must follow one
 * another. The destructor asks the child to quit and kills its process group if it does not.
 */
#include "harness/browser_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

#include "harness/page_files.h"
#include "harness/shell.h"

namespace harness {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the page may take to start (Chromium's first start is the
// slowest) and to answer a command.
constexpr std::chrono::seconds START_LIMIT{30};
constexpr std::chrono::seconds ANSWER_LIMIT{10};

// Writes a line to the page; false where it has gone. A page that has gone
// raises no SIGPIPE in the test.
bool write_line(int fd, const std::string& line) {
  // SIGPIPE is blocked for this thread alone and the old mask is put back at the end, so other
  // threads and a test's own signal handling stay as they were.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const timespec now{};
  // A write to a closed pipe leaves SIGPIPE pending. It is taken here with a zero timeout, or
  // restoring the mask would deliver it.
  if (!written && errno == EPIPE) sigtimedwait(&pipe_signal, nullptr, &now);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

}  // namespace

BrowserTerminal::BrowserTerminal(const fs::path& folder, const Options& options,
                                 const std::string& command, const fs::path& directory)
    : directory_(directory) {
  // Close-on-exec keeps the raw pipe ends out of the programs started; the copies dup2 makes in
  // the child lose the flag and survive the exec.
  int to[2], from[2];
  if (::pipe2(to, O_CLOEXEC) != 0) return;
  if (::pipe2(from, O_CLOEXEC) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return;
  }
  // The shell's answer ends in a newline, so the path is cut at the first one below.
  const std::string chromium = output_of("command -v chromium");
  const std::string log = (directory / "browser.log").string();
  const std::vector<std::string> args = {"node",
                                         (folder / "terminal.mjs").string(),
                                         chromium.substr(0, chromium.find('\n')),
                                         std::to_string(options.font_px),
                                         options.background,
                                         options.foreground,
                                         "25",
                                         "80",
                                         command};
  page_ = ::fork();
  // The child leads a process group of its own, which lets the destructor kill it together with
  // the processes it started.
  if (page_ == 0) {
    ::setpgid(0, 0);
    ::dup2(to[0], STDIN_FILENO);
    ::dup2(from[1], STDOUT_FILENO);
    // Opened before the chdir, so a relative directory still leads to the same log.
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp("node", argv.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  to_page_ = to[1];
  from_page_ = from[0];
  // The pipe ends are stored before this return, so the destructor closes them even when the fork
  // failed.
  if (page_ < 0) return;
  ready_ = read_line(START_LIMIT) == "ready";
}

BrowserTerminal::~BrowserTerminal() {
  if (to_page_ >= 0) {
    write_line(to_page_, "quit\n");
    ::close(to_page_);
  }
  if (page_ > 0) {
    bool ended = false;
    // 300 tries of 10 ms give the child about three seconds to end by itself.
    for (int i = 0; i < 300 && !ended; ++i) {
      ended = ::waitpid(page_, nullptr, WNOHANG) == page_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(-page_, SIGKILL);
      ::waitpid(page_, nullptr, 0);
    }
  }
  if (from_page_ >= 0) ::close(from_page_);
}

// An empty string covers a page that never started, a failed write and a missing answer alike.
std::string BrowserTerminal::ask(const std::string& command) const {
  if (!ready_) return "";
  if (!write_line(to_page_, command + "\n")) return "";
  return read_line(ANSWER_LIMIT);
}

std::string BrowserTerminal::read_line(std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  while (unread_.find('\n') == std::string::npos && Clock::now() < end) {
    // Polling in slices of 100 ms brings the loop back to the deadline; a timeout or an
    // interrupted poll simply tries again.
    pollfd p{from_page_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(from_page_, buffer, sizeof buffer);
    // End of file or an error ends the wait early, as no more can come.
    if (n <= 0) break;
    unread_.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t newline = unread_.find('\n');
  if (newline == std::string::npos) return "";
  // With "ok\nrea" in unread_, this returns "ok" and keeps "rea" for the next call.
  std::string line = unread_.substr(0, newline);
  unread_.erase(0, newline + 1);
  return line;
}

void BrowserTerminal::key(const std::string& name) const {
  ask("key " + name);
}

void BrowserTerminal::type(const std::string& typed) const {
  for (const char c : typed) {
    // Characters other than these three are all pressed as Space.
    key(c == '\r' ? "Enter" : c == '\x1b' ? "Escape" : c == '\x03' ? "Control+c" : "Space");
  }
}

std::optional<platform::RgbImage> BrowserTerminal::screenshot() const {
  const fs::path shot = directory_ / "screen.png";
  std::error_code ignored;
  // The old file goes first, so that a picture from an earlier call cannot be taken for the new
  // one; last_ is emptied for the same reason.
  fs::remove(shot, ignored);
  last_.reset();
  if (ask("shot " + shot.string()) != "ok") return last_;
  platform::RgbImage image = read_png(shot);
  if (image.width > 0) last_ = std::move(image);
  return last_;
}

bool BrowserTerminal::wait_until(const std::function<bool(const platform::RgbImage&)>& ready,
                                 std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  // One screenshot is taken even with a zero limit. A slow answer can carry the wait past the
  // limit, since the time is checked between tries.
  do {
    if (const std::optional<platform::RgbImage> image = screenshot(); image && ready(*image)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < end);
  return false;
}

std::string BrowserTerminal::Buffer::row(int row) const {
  const int at = screen_top + row - 1;
  return at >= 0 && at < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(at)] : "";
}

std::optional<BrowserTerminal::Buffer> BrowserTerminal::buffer() const {
  const fs::path file = directory_ / "buffer.txt";
  if (ask("text " + file.string()) != "ok") return std::nullopt;
  std::istringstream text(read_file(file));
  Buffer b;
  std::string header;
  // The file's first line holds the index of the screen's first row; the lines after it are the
  // text.
  if (!std::getline(text, header) || std::sscanf(header.c_str(), "%d", &b.screen_top) != 1) {
    return std::nullopt;
  }
  for (std::string line; std::getline(text, line);) b.lines.push_back(line);
  return b;
}

std::optional<CellSize> BrowserTerminal::cell() const {
  CellSize c;
  // An empty answer makes sscanf return EOF, so it counts as a failure too.
  if (std::sscanf(ask("cell").c_str(), "ok %lf %lf", &c.width, &c.height) != 2) {
    return std::nullopt;
  }
  return c;
}

std::string missing_browser(const fs::path& folder) {
  std::string missing;
  // Names are joined by single blanks; an empty result means that nothing is missing.
  for (const char* program : {"chromium", "node", "script"}) {
    if (!installed(program)) missing.append(missing.empty() ? "" : " ").append(program);
  }
  for (const char* package : {"@xterm/xterm", "@xterm/addon-image", "playwright-core"}) {
    if (!fs::exists(folder / "node_modules" / package / "package.json")) {
      missing.append(missing.empty() ? "" : " ").append(package);
    }
  }
  return missing;
}

}  // namespace harness
